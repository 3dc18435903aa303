# One helper per kind of target, so that a new library, program or test is a
# few lines.

# Warnings are errors for the team and CI; a packager's newer compiler may
# find new ones, so the package preset turns this off.
option(SUITE_WERROR "Treat compiler warnings as errors" ON)

function(suite_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(SUITE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING
    QT_NO_CAST_FROM_BYTEARRAY QT_USE_QSTRINGBUILDER)
endfunction()

# suite_add_library(name [SHARED] SOURCES ... [LIBS ...] [PUBLIC_LIBS ...])
# Static unless SHARED; the folder holding the sources is the include root.
function(suite_add_library name)
  cmake_parse_arguments(ARG "SHARED" "" "SOURCES;LIBS;PUBLIC_LIBS;INCLUDES" ${ARGN})
  if(ARG_SHARED)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  suite_warnings(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${ARG_INCLUDES})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_LIBS})
endfunction()

# suite_add_program(name SOURCES ... [LIBS ...])
function(suite_add_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  suite_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# suite_add_test(name SOURCES ... [LIBS ...])
# A QtTest executable registered with CTest, run headless.
function(suite_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  suite_warnings(${name})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg;SUITE_FIXTURES=${CMAKE_SOURCE_DIR}/../shared/fixtures;SUITE_BIN=${CMAKE_BINARY_DIR}/bin"
    TIMEOUT 300)
endfunction()

# suite_add_bench(name SOURCES ... [LIBS ...]): built, never run as a test.
function(suite_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  suite_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# Adds every child folder that has a CMakeLists.txt, so that work in separate
# folders never edits a shared list.
function(suite_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
