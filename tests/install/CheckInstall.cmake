# Installs a built tree into a fresh prefix and fails when a file is installed more than once (two
# rules for one file: the second silently overwrites the first) or when a file the program needs
# is missing from the installation.
#
# cmake -DBUILD_DIR=<build tree> -DPREFIX=<folder> -P CheckInstall.cmake

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${result}):\n${errors}")
endif()

string(REGEX MATCHALL "-- (Installing|Up-to-date): [^\n]+" lines "${output}")
set(seen)
set(twice)
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^-- [A-Za-z-]+: " "" path "${line}")
    if(path IN_LIST seen)
        list(APPEND twice "${path}")
    endif()
    list(APPEND seen "${path}")
endforeach()
if(twice)
    list(REMOVE_DUPLICATES twice)
    string(JOIN "\n  " named ${twice})
    message(FATAL_ERROR "installed more than once:\n  ${named}")
endif()

foreach(needed bin/QuentoBackup share/applications/quentobackup.desktop
        share/icons/hicolor/scalable/apps/quentobackup.svg)
    if(NOT EXISTS "${PREFIX}/${needed}")
        message(FATAL_ERROR "not installed: ${needed}")
    endif()
endforeach()
file(GLOB templates "${PREFIX}/share/quentobackup/templates/*.fsh")
if(NOT templates)
    message(FATAL_ERROR "no project templates installed")
endif()
message(STATUS "installed once each: ${PREFIX}")
