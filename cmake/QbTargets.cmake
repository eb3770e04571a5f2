# Project-wide compile settings and the helpers every folder uses.

add_library(qb_options INTERFACE)
target_compile_options(qb_options INTERFACE -Wall -Wextra)
target_include_directories(qb_options INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
target_compile_definitions(qb_options INTERFACE
    QB_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
    QB_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    QB_VERSION_PATCH=${PROJECT_VERSION_PATCH}
    QB_VERSION_TEXT="${PROJECT_VERSION}")
if(QB_SANITIZE)
    target_compile_options(qb_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                           -fno-sanitize-recover=undefined)
    target_link_options(qb_options INTERFACE -fsanitize=address,undefined)
endif()

# qb_add_library(NAME DIR [DEPS ...])
# One library target per source folder: every .cpp directly in DIR belongs to it.
# A folder without sources yet becomes an interface target so dependants still link.
function(qb_add_library name dir)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
    if(sources)
        add_library(${name} STATIC ${sources})
        target_link_libraries(${name} PUBLIC qb_options ${ARG_DEPS})
    else()
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE qb_options ${ARG_DEPS})
    endif()
endfunction()

# qb_add_gtest(NAME DIR DEPS ...)
# One GoogleTest executable per test folder: every .cpp directly in DIR.
function(qb_add_gtest name dir)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} qb_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
    # One value per property: gtest_discover_tests splits a list value into separate arguments.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QB_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures"
                   ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen"
                   SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()

# qb_add_qtest(NAME SOURCE DEPS ...)
# One Qt Test executable per widget test file, run without a display.
function(qb_add_qtest name source)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} qb_options Qt6::Test Qt6::Widgets)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;QB_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures")
endfunction()
