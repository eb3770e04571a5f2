# Project-wide compile settings and the helpers every folder uses.

# Warnings of our own code; QB_WERROR (on in CI) makes them errors. Our build tools link this too.
add_library(qb_warnings INTERFACE)
# -Wformat=2: printf formats must be literals (a program text with conversions goes through
# common::FillProgramText); -Wnon-virtual-dtor, -Woverloaded-virtual: a class meant to be derived
# from is deleted through its base and its virtuals are overridden, not hidden.
# Under clang, the sanitizer trees' compiler, a pragma that silences one of GCC's false positives
# (-Wrestrict) names a warning clang does not have.
target_compile_options(qb_warnings INTERFACE -Wall -Wextra -Wformat=2 -Wnon-virtual-dtor -Woverloaded-virtual
                       $<$<CXX_COMPILER_ID:Clang>:-Wno-unknown-warning-option> $<$<BOOL:${QB_WERROR}>:-Werror>)

add_library(qb_options INTERFACE)
target_link_libraries(qb_options INTERFACE qb_warnings)
target_include_directories(qb_options INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
target_compile_definitions(qb_options INTERFACE
    QB_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
    QB_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    QB_VERSION_PATCH=${PROJECT_VERSION_PATCH}
    QB_VERSION_TEXT="${PROJECT_VERSION}")
if(QB_SANITIZE AND QB_SANITIZE_THREAD)
    message(FATAL_ERROR "QB_SANITIZE and QB_SANITIZE_THREAD cannot be combined: use two build trees")
endif()
if(QB_SANITIZE)
    target_compile_options(qb_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                           -fno-sanitize-recover=undefined)
    target_link_options(qb_options INTERFACE -fsanitize=address,undefined)
elseif(QB_SANITIZE_THREAD)
    target_compile_options(qb_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(qb_options INTERFACE -fsanitize=thread)
endif()
if(QB_SANITIZE OR QB_SANITIZE_THREAD)
    # Line tables are all a sanitizer report needs; full debug information costs about a quarter of
    # the compile time of these two trees, which CI builds from scratch. (After the build type's -g.)
    target_compile_options(qb_options INTERFACE -g1)
endif()
if(QB_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "QB_FUZZ needs clang (CXX=clang++): libFuzzer is part of clang")
    endif()
    # coverage for libFuzzer's guidance in every library a fuzz target links
    target_compile_options(qb_options INTERFACE -fsanitize=fuzzer-no-link)
    target_link_options(qb_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# The sanitizer trees compile the tests' own sources with -O0: their code only drives the program's
# libraries (compiled as the build type says), and this takes less than half the compile time of
# -O2 (a fifth less than -Og), the larger part of CI's build from scratch. (After the build type's
# -O2.) For the same reason the tests' own code goes
# without UndefinedBehaviorSanitizer's check of the dynamic type at every member call (vptr): on
# the fixtures' and Qt Test's polymorphic code it costs about a third of a test file's compile
# time, and the program's libraries keep it.
function(_qb_test_code_options target)
    if(QB_SANITIZE OR QB_SANITIZE_THREAD)
        target_compile_options(${target} PRIVATE -O0)
    endif()
    if(QB_SANITIZE)
        target_compile_options(${target} PRIVATE -fno-sanitize=vptr)
    endif()
endfunction()

# Every threaded test program; the ThreadSanitizer tree builds only this.
add_custom_target(qb_threaded_tests)

# What every test runs with: the fixtures, no display, and a runtime folder of the build's own
# (Qt makes one in the temporary folder when there is none, and the named locks of the tests
# land there rather than in the user's).
set(QB_TEST_RUNTIME_DIR "${PROJECT_BINARY_DIR}/test-runtime")
file(MAKE_DIRECTORY "${QB_TEST_RUNTIME_DIR}")
file(CHMOD "${QB_TEST_RUNTIME_DIR}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(QB_TEST_ENVIRONMENT
    "QB_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures"
    "QT_QPA_PLATFORM=offscreen"
    "XDG_RUNTIME_DIR=${QB_TEST_RUNTIME_DIR}")

# QB_UNITY_BUILD: a sanitizer tree, which CI builds from scratch, may compile each library's sources
# in batches of QB_UNITY_BATCH files, one compiler run per batch, sparing the parsing of the headers
# (Qt's above all) that the files of one folder share. The other builds always compile file by
# file, for quick rebuilds and errors that name their file. Files compiled together share their
# file-local names, so those differ within a folder (a file that cannot share its compiler run is
# marked SKIP_UNITY_BUILD_INCLUSION in its folder, with the reason).
function(_qb_unity_build target)
    if(QB_UNITY_BUILD AND (QB_SANITIZE OR QB_SANITIZE_THREAD))
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QB_UNITY_BATCH})
    endif()
endfunction()

# A test program is batched as the libraries are, in batches twice as large: its files share more
# of their headers (Google Test's, Qt Test's, the fixtures'), and one batch of 32 takes a seventh
# less than two of 16. GCC takes every file of a batch but the first for
# a header, and warns of what only a header could get wrong: a fixture in a file's anonymous
# namespace, a test body it then thinks unused. The builds file by file keep both warnings.
function(_qb_unity_test_build target)
    _qb_unity_build(${target})
    if(QB_UNITY_BUILD AND (QB_SANITIZE OR QB_SANITIZE_THREAD))
        math(EXPR batch "${QB_UNITY_BATCH} * 2")
        set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${batch})
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage> -Wno-unused-function)
    endif()
endfunction()

# qb_test_code(TARGET): a program of test code made with add_executable (a test driver, a fake
# service) compiles as the test programs do: -O0 and batches in the sanitizer trees.
function(qb_test_code target)
    _qb_test_code_options(${target})
    _qb_unity_test_build(${target})
endfunction()

# qb_add_library(NAME DIR [DEPS ...])
# One library target per source folder: every .cpp directly in DIR belongs to it.
# A folder without sources yet becomes an interface target so dependants still link.
function(qb_add_library name dir)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
    if(sources)
        add_library(${name} STATIC ${sources})
        _qb_unity_build(${name})
        target_link_libraries(${name} PUBLIC qb_options ${ARG_DEPS})
    else()
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE qb_options ${ARG_DEPS})
    endif()
endfunction()

# qb_add_gtest(NAME DIR DEPS ... [THREADED] [THREADED_FILES file ...] [SLOW_FILES file ...]
#              [INTEROP_FILES file ...])
# One GoogleTest executable per test folder: every .cpp directly in DIR.
# THREADED: the program's tests start threads; they also run in the ThreadSanitizer build.
# THREADED_FILES: only these files (names in DIR) start threads; they become the program
# NAME_threads, which runs in both builds, and the rest stays in NAME.
# SLOW_FILES: every test of these files takes more than about 3 s under ASan (label slow).
# INTEROP_FILES: every test of these files runs a peer program: 7z, zip, unzip, xorriso, Python
# (label interop). A file that mixes labelled and quick tests is split in two.
function(qb_add_gtest name dir)
    cmake_parse_arguments(ARG "THREADED" "" "DEPS;THREADED_FILES;SLOW_FILES;INTEROP_FILES" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
    set(threaded_sources)
    foreach(f ${ARG_THREADED_FILES})
        if(NOT EXISTS "${dir}/${f}")
            message(FATAL_ERROR "qb_add_gtest(${name}): no ${dir}/${f}")
        endif()
        list(REMOVE_ITEM sources "${dir}/${f}")
        list(APPEND threaded_sources "${dir}/${f}")
    endforeach()
    if(ARG_THREADED)
        _qb_gtest_program(${name} THREADED SOURCES ${sources} DEPS ${ARG_DEPS})
    else()
        _qb_gtest_program(${name} SOURCES ${sources} DEPS ${ARG_DEPS})
    endif()
    if(threaded_sources)
        _qb_gtest_program(${name}_threads THREADED SOURCES ${threaded_sources} DEPS ${ARG_DEPS})
    endif()
    foreach(label slow interop)
        string(TOUPPER ${label} kind)
        foreach(f ${ARG_${kind}_FILES})
            _qb_file_test_patterns(pattern "${dir}/${f}")
            set(program ${name})
            if(f IN_LIST ARG_THREADED_FILES)
                set(program ${name}_threads)
            endif()
            _qb_label_tests(${program} ${label} "${pattern}")
            if(label STREQUAL slow AND TARGET ${program})
                # the slow tests start first, so that the quick ones fill the cores while they run
                # and none is left to run alone at the end
                _qb_for_each_test(${program} cost_slow "${pattern}" "
        set_tests_properties(\"\${t}\" PROPERTIES COST 100)")
            endif()
        endforeach()
    endforeach()
endfunction()

# The ctest names of the tests a GoogleTest file defines, as one regular expression: Suite.Name, with
# the instantiation's prefix and the case's name of a parameterised test. Read from the file as it
# stands at configure time, and read again when it changes, so a renamed test keeps its file's
# labels.
function(_qb_file_test_patterns out file)
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "no test file ${file}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
    file(READ "${file}" text)
    set(space "[ \t\r\n]*")
    string(REGEX MATCHALL "[^A-Za-z0-9_](TEST|TEST_F|TEST_P)\\(${space}[A-Za-z0-9_]+${space},${space}[A-Za-z0-9_]+"
           found "\n${text}")
    set(names)
    foreach(test IN LISTS found)
        string(REGEX REPLACE "^.*\\(${space}([A-Za-z0-9_]+)${space},${space}([A-Za-z0-9_]+)$" "\\1\\\\.\\2" test "${test}")
        list(APPEND names "${test}")
    endforeach()
    if(NOT names)
        message(FATAL_ERROR "${file} defines no TEST, TEST_F or TEST_P: nothing to label")
    endif()
    list(REMOVE_DUPLICATES names)
    # one expression: CMake's allows ten groups at most
    string(JOIN "|" names ${names})
    set(${out} "^([^/.]+/)?(${names})(/.*)?$" PARENT_SCOPE)
endfunction()

function(_qb_gtest_program name)
    cmake_parse_arguments(ARG "THREADED" "" "SOURCES;DEPS" ${ARGN})
    # the ThreadSanitizer tree holds the threaded programs alone
    if(NOT ARG_SOURCES OR (QB_SANITIZE_THREAD AND NOT ARG_THREADED))
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} qb_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
    _qb_test_code_options(${name})
    _qb_unity_test_build(${name})
    # NO_PRETTY_VALUES: a parameterised test is named by its name generator (or its index), never
    # by gtest's print of the parameter, which shows raw bytes that change with every build.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES)
    _qb_for_each_test(${name} environment "." "
        set_tests_properties(\"\${t}\" PROPERTIES ENVIRONMENT [==[${QB_TEST_ENVIRONMENT}]==])")
    if(ARG_THREADED)
        add_dependencies(qb_threaded_tests ${name})
        _qb_label_tests(${name} threaded ".")
    endif()
endfunction()

# Adds to ctest's list a file that runs CODE for each test t of a GoogleTest program whose full
# name matches PATTERN. The names are only known once ctest has listed the program, so the file
# is included after the program's test list.
function(_qb_for_each_test program what pattern code)
    set_property(DIRECTORY APPEND PROPERTY QB_TEST_SCRIPTS x)
    get_property(count DIRECTORY PROPERTY QB_TEST_SCRIPTS)
    list(LENGTH count n)
    set(file "${CMAKE_CURRENT_BINARY_DIR}/${program}_${what}${n}.cmake")
    file(WRITE "${file}" "# ${program}: ${what}
foreach(t IN LISTS ${program}_TESTS)
    if(t MATCHES [==[${pattern}]==])${code}
    endif()
endforeach()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()

# Gives LABEL to the tests of a GoogleTest program whose full name matches one of the regular
# expressions. Labels add up over several calls.
function(_qb_label_tests program label)
    if(NOT TARGET ${program} OR NOT ARGN)
        return()
    endif()
    string(JOIN "|" pattern ${ARGN})
    _qb_for_each_test(${program} label_${label} "${pattern}" "
        string(MAKE_C_IDENTIFIER \"qb_labels_\${t}\" v)
        list(APPEND \${v} ${label})
        set_tests_properties(\"\${t}\" PROPERTIES LABELS \"\${\${v}}\")")
endfunction()

# qb_add_qtests(NAME DIR DEPS ... [EXCLUDE file ...])
# One Qt Test program NAME for a test folder: every .cpp directly in DIR (but the EXCLUDE ones),
# run without a display. Each Test*.cpp holds one test class named as the file and ends with
# QB_QTEST_MAIN(Class) (tests/support/QtTestMain.h). ctest runs each class in a process of its own
# as the test NAME_Class, the name a program of its own would have had: labels, environments and
# ctest -R go by file as before. One program links the libraries once for the whole folder.
function(qb_add_qtests name dir)
    cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
    if(QB_SANITIZE_THREAD)
        return()
    endif()
    file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
    foreach(f ${ARG_EXCLUDE})
        if(NOT EXISTS "${dir}/${f}")
            message(FATAL_ERROR "qb_add_qtests(${name}): no ${dir}/${f}")
        endif()
        list(REMOVE_ITEM sources "${dir}/${f}")
    endforeach()
    set(classes)
    foreach(source ${sources})
        get_filename_component(file ${source} NAME_WE)
        if(file MATCHES "^Test")
            list(APPEND classes ${file})
        endif()
    endforeach()
    if(NOT classes)
        message(FATAL_ERROR "qb_add_qtests(${name}): no Test*.cpp in ${dir}")
    endif()
    # The list of classes comes from the files: a file that does not register its class leaves
    # its QtTestMain_ function undefined, and the program does not link.
    set(declarations "")
    set(entries "")
    foreach(class ${classes})
        string(APPEND declarations "int QtTestMain_${class}(int argc, char** argv);  // ${class}.cpp\n")
        string(APPEND entries "        {\"${class}\", &testsupport::QtTestMain_${class}},\n")
    endforeach()
    set(main "${CMAKE_CURRENT_BINARY_DIR}/${name}_classes.cpp")
    file(GENERATE OUTPUT "${main}" CONTENT "// Made by qb_add_qtests from the files of ${dir}.
#include <iterator>

#include \"tests/support/QtTestProgram.h\"

namespace testsupport {
// defined by QB_QTEST_MAIN in each file
${declarations}}  // namespace testsupport

int main(int argc, char** argv) {
    static const testsupport::QtTestClass classes[] = {
${entries}    };
    return testsupport::RunQtTestClass(classes, static_cast<int>(std::size(classes)), argc, argv);
}
")
    add_executable(${name} ${sources} "${main}")
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} qb_options qb_testsupport_qtest Qt6::Test Qt6::Widgets)
    _qb_test_code_options(${name})
    _qb_unity_test_build(${name})
    # moc reads the list too: it changes when a file comes or goes, and moc then looks at the files
    # again (its step depends on the files it read, and would not see a new one otherwise)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    foreach(class ${classes})
        add_test(NAME ${name}_${class} COMMAND ${name} ${class})
        set_tests_properties(${name}_${class} PROPERTIES ENVIRONMENT "${QB_TEST_ENVIRONMENT}")
    endforeach()
endfunction()

# qb_add_qtest(NAME SOURCE DEPS ...)
# A Qt Test program of its own, for a file whose main() sets its process up itself (its own
# display, say) before the application is made.
function(qb_add_qtest name source)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    if(QB_SANITIZE_THREAD)
        return()
    endif()
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} qb_options Qt6::Test Qt6::Widgets)
    _qb_test_code_options(${name})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${QB_TEST_ENVIRONMENT}")
endfunction()

# qb_add_fuzz_target(NAME SOURCE SEEDS_DIR DEPS ...)
# SOURCE defines LLVMFuzzerTestOneInput. Every build gets NAME_seeds, a program that feeds it each
# file of SEEDS_DIR once, registered as the test NAME_seeds (label "fuzz"): the seeds keep
# passing with any compiler. A clang build configured with QB_FUZZ=ON also gets NAME, the libFuzzer
# program build/fuzz/NAME that scripts/fuzz.sh NAME runs (its seeds' folder is named in NAME.seeds).
function(qb_add_fuzz_target name source seeds)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    if(QB_SANITIZE_THREAD)
        return()
    endif()
    add_executable(${name}_seeds ${source} ${PROJECT_SOURCE_DIR}/tests/support/FuzzSeedReplay.cpp)
    target_link_libraries(${name}_seeds PRIVATE ${ARG_DEPS} qb_options)
    add_test(NAME ${name}_seeds COMMAND ${name}_seeds ${seeds})
    set_tests_properties(${name}_seeds PROPERTIES LABELS fuzz)
    if(QB_FUZZ)
        add_executable(${name} ${source})
        target_link_libraries(${name} PRIVATE ${ARG_DEPS} qb_options)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/fuzz")
        file(WRITE "${PROJECT_BINARY_DIR}/fuzz/${name}.seeds" "${seeds}")
    endif()
endfunction()
