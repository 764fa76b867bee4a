# Shared settings for every target of the project.

add_compile_options(-Wall -Wextra)
if(NUBEX_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# clang 16 to 18 have the conditionally trivial special members that libstdc++ 12's <expected>
# needs, but announce an older concepts level, for which the header hides std::expected. C++23
# targets announce the level the compiler has; the C++17 grammar scanners keep the default.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 16
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 19)
    add_compile_options("$<$<AND:$<COMPILE_LANGUAGE:CXX>,$<STREQUAL:$<TARGET_PROPERTY:CXX_STANDARD>,23>>:-U__cpp_concepts;-D__cpp_concepts=202002L;-Wno-builtin-macro-redefined>")
endif()
if(NUBEX_FUZZ STREQUAL "libfuzzer")
    # Coverage feedback from every library the targets link; the targets add libFuzzer's main.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Qt is found once, only when a Qt module is configured.
macro(nubex_find_qt)
    if(NOT Qt6_FOUND)
        find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Svg Test DBus Network)
        find_package(Qt6Keychain QUIET)
    endif()
endmacro()

# Marks a target as a Qt target: moc on, keyword macros off (a Qt-free module never calls this).
# A Qt library is also precompiled with the Qt headers (below).
function(nubex_qt_target target)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    target_compile_definitions(${target} PUBLIC QT_NO_KEYWORDS)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
        nubex_precompile(${target} QT)
    endif()
endfunction()

# Precompiled headers: the standard, Qt and test headers most sources include are parsed once
# instead of once per source (about a tenth of a source's compile time). A header is
# precompiled once for each kind of target (Qt or not, library or test harness: their flags
# differ) by a small host target, and the larger targets of that kind reuse it; the compiler
# checks that the flags match (-Winvalid-pch says so if not) and parses the headers itself
# otherwise. Test headers whose meaning depends on per-target definitions (QTest reads the
# test's own folders) stay out.
option(NUBEX_PCH "Precompile the common headers of the larger targets" ON)
set(NUBEX_PCH_STD <algorithm> <array> <chrono> <cstdint> <cstring> <expected> <filesystem>
    <functional> <map> <memory> <optional> <set> <span> <string> <string_view> <unordered_map>
    <utility> <variant> <vector>)
set(NUBEX_PCH_QT <QApplication> <QHBoxLayout> <QImage> <QKeyEvent> <QLabel> <QLineEdit>
    <QMouseEvent> <QPainter> <QPixmap> <QPointer> <QScrollArea> <QScrollBar> <QString> <QTimer>
    <QVBoxLayout> <QWidget>)
set(NUBEX_PCH_TESTS <gtest/gtest.h> <gmock/gmock.h>)
function(nubex_precompile target)
    cmake_parse_arguments(P "QT;TESTS" "" "" ${ARGN})
    if(NOT NUBEX_PCH)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS 8)
        return()
    endif()
    set(kind std)
    set(headers ${NUBEX_PCH_STD})
    if(P_QT)
        set(kind qt)
        list(APPEND headers ${NUBEX_PCH_QT})
    endif()
    if(P_TESTS)
        set(kind ${kind}_tests)
        list(APPEND headers ${NUBEX_PCH_TESTS})
    endif()
    set(host nubex_pch_${kind})
    if(NOT TARGET ${host})
        set(host_source "${PROJECT_BINARY_DIR}/pch/${host}.cpp")
        if(NOT EXISTS "${host_source}")
            file(WRITE "${host_source}" "// Compiles the precompiled header of its kind of target.\n")
        endif()
        add_library(${host} OBJECT "${host_source}")
        target_precompile_headers(${host} PRIVATE ${headers})
        if(P_QT)
            target_link_libraries(${host} PRIVATE Qt6::Widgets)
            target_compile_definitions(${host} PRIVATE QT_NO_KEYWORDS)
        endif()
        if(P_TESTS)
            target_link_libraries(${host} PRIVATE GTest::gtest GTest::gmock)
            nubex_harness_target(${host})
        endif()
    endif()
    target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()

# module: the module folder name as used in tests/<module>. Usage:
#   nubex_add_tests(git SOURCES a_test.cpp b_test.cpp LIBS nubex_git [QT] [ENV "K=V"])
# Builds one test binary per module and registers its tests with CTest. QT tests run on the
# offscreen platform unless QT_QPA_PLATFORM says otherwise, so they need no display. ENV takes
# one variable: the discovery script flattens a list of them. SIGNAL_TESTS takes a gtest filter
# ("Suite.TestA:Suite.TestB") of the tests that let a program die of a real signal on purpose;
# they carry the CTest label `signals`, which a sanitizer run leaves out (scripts/test --sanitize).
function(nubex_add_tests module)
    cmake_parse_arguments(T "QT" "SIGNAL_TESTS" "SOURCES;LIBS;ENV" ${ARGN})
    string(REPLACE "/" "_" name "${module}")
    set(target nubex_${name}_tests)
    add_executable(${target} ${T_SOURCES})
    target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    nubex_harness_target(${target})
    if(T_QT)
        nubex_precompile(${target} QT TESTS)
    else()
        nubex_precompile(${target} TESTS)
    endif()
    set(env ${T_ENV})
    if(T_QT)
        nubex_qt_target(${target})
        # One QApplication for the whole binary, from an object compiled once for all of them.
        if(NOT TARGET nubex_test_qt_application)
            add_library(nubex_test_qt_application OBJECT
                "${PROJECT_SOURCE_DIR}/tests/common/qt_application.cpp")
            target_link_libraries(nubex_test_qt_application PUBLIC Qt6::Widgets GTest::gtest)
            nubex_harness_target(nubex_test_qt_application)
        endif()
        target_link_libraries(${target} PRIVATE Qt6::Test nubex_test_qt_application)
    endif()
    # An empty ENVIRONMENT value would vanish from the flattened list and take the next
    # property name as its value. The timeout is ctest's own default: the large pack tests
    # take minutes on a busy machine, and several times that under the sanitizers.
    set(properties TIMEOUT 1500)
    if(env)
        list(APPEND properties ENVIRONMENT "${env}")
    endif()
    set(filter "")
    if(T_SIGNAL_TESTS)
        gtest_discover_tests(${target}
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 60
            TEST_FILTER "${T_SIGNAL_TESTS}"
            PROPERTIES ${properties} LABELS signals)
        set(filter "-${T_SIGNAL_TESTS}")
    endif()
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        TEST_FILTER "${filter}"
        PROPERTIES ${properties})
endfunction()

# Debug information stays in a .dwo file beside each object instead of being copied into every
# program: some forty test and benchmark programs link most of the code, and linking (and
# compressing) their debug sections again and again cost more than compiling them. gdb finds the
# .dwo files through the objects' paths. lld, where installed, links several times faster than
# the default linker, and turns the name tables split DWARF adds to every object (half of each
# program's size) into one index for gdb.
set(nubex_split_dwarf OFF)
if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Debug)$" AND NOT NUBEX_FUZZ STREQUAL "libfuzzer")
    set(nubex_split_dwarf ON)
    # DWARF 4: valgrind 3.19 gives up on the split units of DWARF 5.
    add_compile_options(-gdwarf-4 -gsplit-dwarf)
endif()
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld NUBEX_HAVE_LLD)
if(NUBEX_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
    if(nubex_split_dwarf)
        add_link_options(LINKER:--gdb-index)
    endif()
endif()

# Test harness code is compiled for checking, not for speed: -Og keeps it debuggable and costs
# about two thirds of -O2 with full debug information. The code under test keeps the build's
# own optimisation, since it is compiled into the module libraries; benchmarks keep it too.
function(nubex_harness_target target)
    if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
        target_compile_options(${target} PRIVATE -Og)
    endif()
endfunction()
