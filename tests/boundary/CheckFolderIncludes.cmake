# Fails when a source file of FOLDER includes a header whose path matches FORBIDDEN (a regular
# expression on the path between the quotes or angle brackets): a folder that must not lean on
# another one, whatever its library target happens to link.
#
# cmake -DSOURCE_DIR=<tree> -DFOLDER=<folder in the tree> -DFORBIDDEN=<expression> -P CheckFolderIncludes.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT IS_DIRECTORY "${SOURCE_DIR}/${FOLDER}" OR NOT FORBIDDEN)
    message(FATAL_ERROR "SOURCE_DIR/FOLDER is not a folder, or FORBIDDEN is empty: ${SOURCE_DIR}/${FOLDER}")
endif()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${FOLDER}/*.h" "${SOURCE_DIR}/${FOLDER}/*.cpp")
set(offences 0)
foreach(source ${sources})
    file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](${FORBIDDEN})")
    foreach(line IN LISTS lines)
        message("${source}: ${line}")
        math(EXPR offences "${offences} + 1")
    endforeach()
endforeach()
if(offences GREATER 0)
    message(FATAL_ERROR "${offences} include(s) of ${FOLDER} that it must not make")
endif()
list(LENGTH sources count)
message("${FOLDER}: ${count} file(s) checked")
