# Build helpers shared by every folder. A folder adds sources by placing files; it only
# touches CMake to name its dependencies.

# Adds every immediate subfolder of DIR that has a CMakeLists.txt, in sorted order.
function(rbl_add_subdirs DIR)
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/${DIR}/*)
    list(SORT children)
    foreach(child ${children})
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${DIR}/${child})
        endif()
    endforeach()
endfunction()

# An engine module: Engine/<Name>/Public (headers, included as "<Name>/X.h") and
# Engine/<Name>/Private (sources). Target: Engine<Name>.
#   rbl_engine_module(Core DEPS ... PRIVATE_DEPS ...)
function(rbl_engine_module NAME)
    cmake_parse_arguments(A "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
    file(GLOB_RECURSE src CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/Private/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/Private/*.c)
    if(NOT src)
        # Headers only, for now.
        add_library(Engine${NAME} INTERFACE)
        target_include_directories(Engine${NAME} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/Public)
        target_link_libraries(Engine${NAME} INTERFACE ${A_DEPS})
        return()
    endif()
    add_library(Engine${NAME} STATIC ${src})
    target_include_directories(Engine${NAME}
        PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/Public
        PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Private)
    target_link_libraries(Engine${NAME} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# A pure rules library: Reelbrawl/Rules/<Name>, the half of the game's subsystem <Name> that never
# touches the world (tables, formulas, parsers, file formats). Target: RBL<Name>Rules. Its only
# include folders are Reelbrawl/Rules and those of what it links (Engine/Core, DEPS), so an include
# of World or of a game folder does not compile; an include of another rules folder it does not
# link stops the configuration.
#   rbl_rules_library(Locations DEPS RBLPlayerRules RBLCastRules)
function(rbl_rules_library NAME)
    cmake_parse_arguments(A "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${NAME})
    file(GLOB src CONFIGURE_DEPENDS ${dir}/*.cpp)
    file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
    set(allowed ${NAME} Core)
    foreach(dep ${A_DEPS})
        string(REGEX REPLACE "^RBL(.*)Rules$" "\\1" folder ${dep})
        list(APPEND allowed ${folder})
    endforeach()
    foreach(file ${src} ${headers})
        file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"/]+/")
        foreach(line ${includes})
            string(REGEX REPLACE "^[^\"]*\"([^\"/]+)/.*$" "\\1" folder "${line}")
            if(NOT folder IN_LIST allowed)
                list(JOIN allowed "/, " shown)
                message(FATAL_ERROR "${file}: the pure rules of ${NAME} may include only ${shown}/, not ${folder}/")
            endif()
        endforeach()
    endforeach()
    add_library(RBL${NAME}Rules STATIC ${src})
    target_include_directories(RBL${NAME}Rules PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(RBL${NAME}Rules PUBLIC EngineCore ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# Every test runs with HOME and the XDG folders in the build tree's TestHome, and without the
# RBL_* folder overrides a developer may have set: a test that starts the game without folders of
# its own writes there, never into the player's real saved data and settings, and the test
# Tests.NothingWrittenUnderHome, run after all the others, fails when it finds anything there.
set(RBL_TEST_HOME ${CMAKE_BINARY_DIR}/TestHome)
set(RBL_TEST_ENVIRONMENT
    "HOME=${RBL_TEST_HOME}" "XDG_DATA_HOME=${RBL_TEST_HOME}/.local/share" "XDG_CONFIG_HOME=${RBL_TEST_HOME}/.config"
    "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/TestCache" "RBL_SAVED_DIR=" "RBL_CONFIG_DIR=")

# Gives tests added with add_test the suite's environment (before their own settings, which win)
# and runs them before the home check.
#   rbl_test_environment(Fuzz.Ini.Seed1 Programs.BadCommandLinesExitTwo)
function(rbl_test_environment)
    foreach(test ${ARGN})
        get_test_property(${test} ENVIRONMENT own)
        if(NOT own)
            set(own "")
        endif()
        set_tests_properties(${test} PROPERTIES ENVIRONMENT "${RBL_TEST_ENVIRONMENT};${own}"
                             FIXTURES_REQUIRED RBLTestHome)
    endforeach()
endfunction()

# One GoogleTest program per test folder: every *.cpp in the calling folder.
# The program is named after the folder path (Tests/Engine/Core -> EngineCoreTests).
#   rbl_test_folder(LABEL engine LIBS EngineCore)
# PURE: the program links only LIBS and GoogleTest, not the game fixture (RBLTestSupport).
# XR_VALIDATION: every OpenXR instance the tests make runs under the OpenXR core validation layer,
# and a test whose output holds one of the layer's reports fails. A test that feeds the runtime
# invalid calls on purpose clears XR_ENABLE_API_LAYERS itself (FakeRuntime/XRValidationLayer.h).
function(rbl_test_folder)
    cmake_parse_arguments(A "XR_VALIDATION;PURE" "LABEL" "LIBS" ${ARGN})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/Tests ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "" name "${rel}Tests")
    file(GLOB src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT src)
        return()
    endif()
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    if(TARGET RBLTestSupport AND NOT A_PURE)
        target_link_libraries(${name} PRIVATE RBLTestSupport)
    endif()
    # Headers of Tests/Support that need only Engine/Core (Support/CoreTestTemp.h) serve every program.
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/Tests)
    target_compile_definitions(${name} PRIVATE
        RBL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" RBL_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
    set(environment ${RBL_TEST_ENVIRONMENT})
    set(props LABELS ${A_LABEL})
    if(A_XR_VALIDATION)
        list(APPEND environment "XR_ENABLE_API_LAYERS=XR_APILAYER_LUNARG_core_validation")
        list(APPEND props FAIL_REGULAR_EXPRESSION "VALID_ERROR|VALID_WARNING")
    endif()
    gtest_discover_tests(${name}
        PROPERTIES ${props}
        TEST_LIST ${name}_TESTS
        DISCOVERY_TIMEOUT 120
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    # Discovery passes list-valued properties on as their first element only, so the environment
    # is set on the discovered tests by a file CTest reads after the discovered list.
    set(after ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
    file(WRITE ${after} "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES\n"
                        "    ENVIRONMENT [==[${environment}]==] FIXTURES_REQUIRED RBLTestHome)\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${after})
endfunction()

# A fuzz target in Tests/Fuzz/<Name>: SOURCES define LLVMFuzzerTestOneInput. Every build has
# <Name>FuzzDriver, which replays corpus/ and regressions/ and then runs seeded mutations (a CTest
# test per seed, ITERATIONS each); with RBL_FUZZ (clang) there is also <Name>Fuzzer, a libFuzzer
# program (scripts/fuzz.sh runs them).
#   rbl_fuzz_target(Ini LABEL engine ITERATIONS 20000 SOURCES IniFuzz.cpp LIBS EngineCore)
function(rbl_fuzz_target NAME)
    cmake_parse_arguments(A "" "LABEL;ITERATIONS" "SOURCES;LIBS" ${ARGN})
    add_executable(${NAME}FuzzDriver ${A_SOURCES} ${PROJECT_SOURCE_DIR}/Tests/Fuzz/FuzzDriverMain.cpp)
    target_include_directories(${NAME}FuzzDriver PRIVATE ${PROJECT_SOURCE_DIR}/Tests/Fuzz)
    target_link_libraries(${NAME}FuzzDriver PRIVATE ${A_LIBS})
    foreach(seed 1 2 3)
        add_test(NAME Fuzz.${NAME}.Seed${seed}
                 COMMAND ${NAME}FuzzDriver --iterations ${A_ITERATIONS} --seed ${seed}
                         ${CMAKE_CURRENT_SOURCE_DIR}/corpus ${CMAKE_CURRENT_SOURCE_DIR}/regressions)
        set_tests_properties(Fuzz.${NAME}.Seed${seed} PROPERTIES LABELS ${A_LABEL} TIMEOUT 300)
        rbl_test_environment(Fuzz.${NAME}.Seed${seed})
    endforeach()
    if(RBL_FUZZ)
        add_executable(${NAME}Fuzzer ${A_SOURCES})
        target_include_directories(${NAME}Fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/Tests/Fuzz)
        target_link_options(${NAME}Fuzzer PRIVATE -fsanitize=fuzzer)
        target_link_libraries(${NAME}Fuzzer PRIVATE ${A_LIBS})
    endif()
endfunction()

# Links LIB into every executable defined in DIR and the folders below it.
#   rbl_link_every_program(${CMAKE_CURRENT_SOURCE_DIR} RBLSanitizerSupport)
function(rbl_link_every_program DIR LIB)
    get_property(targets DIRECTORY ${DIR} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            set_property(TARGET ${target} APPEND PROPERTY LINK_LIBRARIES ${LIB})
        endif()
    endforeach()
    get_property(children DIRECTORY ${DIR} PROPERTY SUBDIRECTORIES)
    foreach(child ${children})
        rbl_link_every_program(${child} ${LIB})
    endforeach()
endfunction()
