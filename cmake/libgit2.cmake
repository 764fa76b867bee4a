# libgit2 as the target nubex::libgit2: the static build of scripts/libgit2 (made when missing,
# kept outside the clone), or the install folder given as NUBEX_LIBGIT2_PREFIX.
set(NUBEX_LIBGIT2_PREFIX "" CACHE PATH "A libgit2 install folder to use instead of the one scripts/libgit2 builds")
if(NUBEX_LIBGIT2_PREFIX)
    set(libgit2_prefix "${NUBEX_LIBGIT2_PREFIX}")
else()
    execute_process(
        COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/scripts/libgit2"
        OUTPUT_VARIABLE libgit2_prefix
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE libgit2_result)
    if(NOT libgit2_result EQUAL 0)
        message(FATAL_ERROR "scripts/libgit2 could not build libgit2 (see above)")
    endif()
    # Configure again when the script or its patches change, or its build is gone.
    file(GLOB libgit2_patches CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/scripts/libgit2-patches/*.patch")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/scripts/libgit2" ${libgit2_patches} "${libgit2_prefix}/lib/libgit2.a")
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(LIBGIT2_PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(LIBGIT2_ZLIB REQUIRED IMPORTED_TARGET zlib)
find_library(LIBGIT2_HTTP_PARSER NAMES http_parser REQUIRED)

add_library(nubex::libgit2 STATIC IMPORTED GLOBAL)
set_target_properties(nubex::libgit2 PROPERTIES
    IMPORTED_LOCATION "${libgit2_prefix}/lib/libgit2.a"
    INTERFACE_INCLUDE_DIRECTORIES "${libgit2_prefix}/include"
    INTERFACE_LINK_LIBRARIES
        "PkgConfig::LIBGIT2_PCRE2;PkgConfig::LIBGIT2_ZLIB;${LIBGIT2_HTTP_PARSER};Threads::Threads;rt")
