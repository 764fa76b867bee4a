# tree-sitter's C core and the grammars, compiled from the pinned npm packages under
# third_party/tree-sitter (scripts/setup installs them into node_modules, without install
# scripts). Third-party C: built optimised, without debug info and without warnings, as
# static libraries that ccache keeps between builds.

set(NUBEX_TS_MODULES "${PROJECT_SOURCE_DIR}/third_party/tree-sitter/node_modules")
set(NUBEX_TS_CORE "${NUBEX_TS_MODULES}/tree-sitter/vendor/tree-sitter/lib")
if(NOT EXISTS "${NUBEX_TS_CORE}/src/lib.c")
    message(FATAL_ERROR "tree-sitter sources are missing under ${NUBEX_TS_MODULES}: run scripts/setup")
endif()

set(NUBEX_TS_C_FLAGS -O2 -g0 -w)

if(NOT TARGET tree_sitter_core)
    add_library(tree_sitter_core STATIC "${NUBEX_TS_CORE}/src/lib.c")
    target_include_directories(tree_sitter_core
        PUBLIC "${NUBEX_TS_CORE}/include"
        PRIVATE "${NUBEX_TS_CORE}/src")
    # Without _DEFAULT_SOURCE glibc hides be16toh and fdopen, which lib.c then declares implicitly.
    target_compile_definitions(tree_sitter_core PRIVATE _DEFAULT_SOURCE)
    target_compile_options(tree_sitter_core PRIVATE ${NUBEX_TS_C_FLAGS})
    set_target_properties(tree_sitter_core PROPERTIES C_STANDARD 11 POSITION_INDEPENDENT_CODE ON)
endif()

# nubex_tree_sitter_grammar(<lang> <src dir relative to node_modules> [SOURCES extra...])
# Defines tree_sitter_grammar_<lang> from <dir>/parser.c and its scanner.c, if any.
function(nubex_tree_sitter_grammar lang dir)
    cmake_parse_arguments(G "" "" "SOURCES;DEFINES" ${ARGN})
    set(src "${NUBEX_TS_MODULES}/${dir}")
    set(sources "${src}/parser.c")
    if(EXISTS "${src}/scanner.c")
        list(APPEND sources "${src}/scanner.c")
    endif()
    list(APPEND sources ${G_SOURCES})
    set(target tree_sitter_grammar_${lang})
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PRIVATE "${src}")
    target_compile_options(${target} PRIVATE ${NUBEX_TS_C_FLAGS})
    target_compile_definitions(${target} PRIVATE ${G_DEFINES})
    set_target_properties(${target} PROPERTIES C_STANDARD 11 CXX_STANDARD 17 POSITION_INDEPENDENT_CODE ON)
endfunction()
