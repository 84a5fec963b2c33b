# One library per subsystem folder: every .cpp that is not a test or a main
# goes into the library, every *_test.cpp into its test program. Globbing
# keeps the folders self-contained: adding a file needs no CMake edit.
function(fi_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  list(FILTER sources EXCLUDE REGEX "(_test|_main)\\.cpp$")
  if(sources)
    add_library(fi_${name} STATIC ${sources})
    target_include_directories(fi_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(fi_${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(fi_${name} INTERFACE)
    target_include_directories(fi_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(fi_${name} INTERFACE ${ARG_DEPS})
  endif()
  if(FI_TESTS AND tests)
    add_executable(fi_${name}_test ${tests})
    target_link_libraries(fi_${name}_test PRIVATE fi_${name} ${ARG_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(fi_${name}_test PRIVATE
      FI_SHARED_DIR="${FI_SHARED_DIR}"
      FI_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      FI_BINARY_DIR="${PROJECT_BINARY_DIR}")
    # Temporary files of a build tree's tests stay in that tree, so two trees
    # tested at once (a developer's and CI's) never meet in /tmp.
    gtest_discover_tests(fi_${name}_test DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "TEST_TMPDIR=${PROJECT_BINARY_DIR}/test-tmp/")
  endif()
endfunction()
