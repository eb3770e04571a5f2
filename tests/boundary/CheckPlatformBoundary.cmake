# Fails when a source file outside platform/ includes a system header for file, folder, descriptor
# or process work: those calls belong to platform/core (and the other platform/ folders), which the
# rest of the program calls instead. tests/ and bench/ may include them to make fixtures (a FIFO, a
# chmod, a bind mount) and to measure.
#
# cmake -DSOURCE_DIR=<tree> -P CheckPlatformBoundary.cmake

cmake_minimum_required(VERSION 3.25)

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
if(NOT IS_DIRECTORY "${SOURCE_DIR}")
    message(FATAL_ERROR "SOURCE_DIR is not a folder: ${SOURCE_DIR}")
endif()

set(allowed_top platform tests bench build cmake docs scripts)
set(headers "unistd\\.h|fcntl\\.h|dirent\\.h|sys/[^>]+|poll\\.h|pwd\\.h|grp\\.h|dlfcn\\.h|spawn\\.h|linux/[^>]+|filesystem")

file(GLOB tops RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
set(sources)
foreach(top ${tops})
    if(NOT IS_DIRECTORY "${SOURCE_DIR}/${top}" OR top MATCHES "^\\." OR top MATCHES "^build" OR top IN_LIST allowed_top)
        continue()
    endif()
    file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}"
         "${SOURCE_DIR}/${top}/*.h" "${SOURCE_DIR}/${top}/*.hpp" "${SOURCE_DIR}/${top}/*.cpp" "${SOURCE_DIR}/${top}/*.c")
    list(APPEND sources ${found})
endforeach()

set(offences 0)
foreach(source ${sources})
    file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*<(${headers})>")
    if(NOT lines)
        continue()
    endif()
    # file(STRINGS) gives no line numbers: read the file once more to name them.
    file(STRINGS "${SOURCE_DIR}/${source}" all)
    set(number 0)
    foreach(line IN LISTS all)
        math(EXPR number "${number} + 1")
        if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<(${headers})>")
            message("${source}:${number}: <${CMAKE_MATCH_1}> outside platform/")
            math(EXPR offences "${offences} + 1")
        endif()
    endforeach()
endforeach()

list(LENGTH sources checked)
if(offences GREATER 0)
    message(FATAL_ERROR "${offences} system include(s) outside platform/: call platform/core instead "
                        "(docs/DEVELOPING.md says where a new platform call goes)")
endif()
message("platform boundary kept: ${checked} files checked")
