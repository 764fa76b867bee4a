# Build step: copies the file-type drawings listed in file_icons.list out of the installed icon
# package into OUT_DIR/file-icons, adds the package's licence notice, and writes the resource
# file that embeds them under ":/nubex-assets/".
#   cmake -DLIST=file_icons.list -DSOURCE=<package>/icons -DLICENSE=<package>/LICENSE
#         -DOUT_DIR=<dir> -DQRC=<file> -P gen_file_icons.cmake
file(STRINGS "${LIST}" lines)
set(entries "")
foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
        continue()
    endif()
    if(NOT line MATCHES "^([a-z0-9_./-]+\\.svg) *= *([a-z0-9_-]+)$")
        message(FATAL_ERROR "file_icons.list: cannot read the line \"${line}\"")
    endif()
    set(path "${CMAKE_MATCH_1}")
    set(source "${CMAKE_MATCH_2}")
    if(NOT EXISTS "${SOURCE}/${source}.svg")
        message(FATAL_ERROR "file icon \"${source}\" is not in ${SOURCE}; run scripts/setup")
    endif()
    get_filename_component(dir "${OUT_DIR}/file-icons/${path}" DIRECTORY)
    file(MAKE_DIRECTORY "${dir}")
    file(COPY_FILE "${SOURCE}/${source}.svg" "${OUT_DIR}/file-icons/${path}" ONLY_IF_DIFFERENT)
    string(APPEND entries "    <file alias=\"file-icons/${path}\">file-icons/${path}</file>\n")
endforeach()
file(MAKE_DIRECTORY "${OUT_DIR}/licenses")
file(COPY_FILE "${LICENSE}" "${OUT_DIR}/licenses/material-icon-theme.txt" ONLY_IF_DIFFERENT)
string(APPEND entries
    "    <file alias=\"licenses/material-icon-theme.txt\">licenses/material-icon-theme.txt</file>\n")
file(WRITE "${QRC}" "<RCC>\n<qresource prefix=\"/nubex-assets\">\n${entries}</qresource>\n</RCC>\n")
