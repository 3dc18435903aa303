# One helper per kind of target, so that a new library, program or test is a
# few lines.

# Warnings are errors for the team and CI; a packager's newer compiler may
# find new ones, so the package preset turns this off.
option(SUITE_WERROR "Treat compiler warnings as errors" ON)

# The sanitizer build (preset "asan", build-asan/): every target under
# AddressSanitizer and UndefinedBehaviorSanitizer, every test labelled
# "sanitize". The reading helper of old Jet files runs under a memory limit
# that the address sanitizer cannot start under, so that build also makes a
# plain helper, jetconvert-plain, which the programs and tests start instead.
option(SUITE_SANITIZE "Build everything under ASan and UBSan" OFF)
set(SUITE_SANITIZE_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer)
if(SUITE_SANITIZE)
  add_compile_options(${SUITE_SANITIZE_FLAGS})
  add_link_options(${SUITE_SANITIZE_FLAGS})
endif()

# The team's and CI's presets add warnings that a plain build leaves out:
# a name that hides another (-Wshadow).
option(SUITE_STRICT_WARNINGS "Warn about shadowed names as well" OFF)

function(suite_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(SUITE_STRICT_WARNINGS)
    target_compile_options(${target} PRIVATE -Wshadow)
  endif()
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

# suite_add_store(name SOURCES ... [LIBS ...])
# A program's data rules: Qt Core and Sql over platform_db, and nothing that
# draws. A store file that includes a widget header does not find it and
# fails to build (tests/layers proves it).
# UNCHECKED leaves out the include check, for the probe that shows the
# compiler's own guard.
function(suite_add_store name)
  cmake_parse_arguments(ARG "UNCHECKED" "" "SOURCES;LIBS" ${ARGN})
  suite_add_library(${name} SOURCES ${ARG_SOURCES}
    PUBLIC_LIBS platform_db Qt6::Core Qt6::Sql ${ARG_LIBS})
  if(NOT ARG_UNCHECKED)
    suite_data_layer(${name})
  endif()
endfunction()

# suite_data_layer(target ...): libraries of data code. Their includes are
# checked when they build (cmake/checklayer.cmake, set up by
# suite_check_layers once every folder is read), so that a widget, gui,
# forms or report header fails the build in any spelling.
function(suite_data_layer)
  set_property(GLOBAL APPEND PROPERTY SUITE_DATA_LAYER ${ARGN})
endfunction()

function(suite_check_layers)
  get_property(layer GLOBAL PROPERTY SUITE_DATA_LAYER)
  set(allowed "")
  foreach(target ${layer})
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(files "")
    foreach(source ${sources})
      if(source MATCHES "\\.(cpp|h)$")
        get_filename_component(source ${source} ABSOLUTE BASE_DIR ${dir})
        get_filename_component(source ${source} REALPATH)
        list(APPEND files ${source})
      endif()
    endforeach()
    set(layer_${target} ${files})
    list(APPEND allowed ${files})
  endforeach()
  get_filename_component(root ${CMAKE_SOURCE_DIR} REALPATH)
  set(checks ${CMAKE_BINARY_DIR}/layer-checks)
  list(JOIN allowed "\n" text)
  file(WRITE ${checks}/allowed.txt "${text}\n")
  set(qt_include ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_HEADERS})
  foreach(target ${layer})
    list(JOIN layer_${target} "\n" text)
    file(WRITE ${checks}/${target}.txt "${text}\n")
    add_custom_command(OUTPUT ${checks}/${target}.stamp
      COMMAND ${CMAKE_COMMAND} -DTARGET=${target} -DSOURCES_FILE=${checks}/${target}.txt
        -DALLOWED_FILE=${checks}/allowed.txt -DROOT=${root} -DQT_INCLUDE=${qt_include}
        -DSTAMP=${checks}/${target}.stamp -P ${CMAKE_SOURCE_DIR}/cmake/checklayer.cmake
      DEPENDS ${layer_${target}} ${CMAKE_SOURCE_DIR}/cmake/checklayer.cmake
      COMMENT "Checking that ${target} stays data code"
      VERBATIM)
    add_custom_target(${target}_layer DEPENDS ${checks}/${target}.stamp)
    get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
    if(excluded)
      set_target_properties(${target}_layer PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
    add_dependencies(${target} ${target}_layer)
  endforeach()
endfunction()

# suite_add_program(name SOURCES ... [LIBS ...])
function(suite_add_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  suite_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# The shared fixtures (real Jet files) lie in shared/fixtures beside the
# checkout or beside one of the folders above it (a clone made elsewhere on
# the machine finds them too). SUITE_FIXTURES_DIR overrides. Under CI a
# missing folder is an error: the Jet tests would only skip.
if(NOT SUITE_FIXTURES_DIR)
  set(folder ${CMAKE_SOURCE_DIR})
  while(TRUE)
    get_filename_component(parent ${folder} DIRECTORY)
    if(EXISTS ${parent}/shared/fixtures/jet)
      set(SUITE_FIXTURES_DIR ${parent}/shared/fixtures)
      break()
    endif()
    if(parent STREQUAL folder)
      break()
    endif()
    set(folder ${parent})
  endwhile()
endif()
if(NOT SUITE_FIXTURES_DIR OR NOT EXISTS ${SUITE_FIXTURES_DIR}/jet)
  if("$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "The shared test fixtures (shared/fixtures/jet beside the checkout) are missing; set SUITE_FIXTURES_DIR.")
  endif()
  message(WARNING "The shared test fixtures are missing: the tests of old Jet files will fail or skip.")
  set(SUITE_FIXTURES_DIR ${CMAKE_SOURCE_DIR}/../shared/fixtures)
endif()

# suite_layer_of(libs out): ui, report or store, from everything the
# libraries link, however indirectly.
function(suite_layer_of libs out)
  set(work ${libs})
  set(seen "")
  set(layer store)
  while(work)
    list(POP_FRONT work lib)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
    if(lib IN_LIST seen OR lib MATCHES "^\\$<")
      continue()
    endif()
    list(APPEND seen ${lib})
    if(lib MATCHES "^Qt6::(Widgets|Charts|OpenGLWidgets)$")
      set(${out} ui PARENT_SCOPE)
      return()
    elseif(lib MATCHES "^Qt6::(Gui|PrintSupport)$")
      set(layer report)
    endif()
    if(TARGET ${lib})
      get_target_property(aliased ${lib} ALIASED_TARGET)
      if(aliased)
        list(APPEND work ${aliased})
      endif()
      get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
      if(deps)
        list(APPEND work ${deps})
      endif()
      get_target_property(type ${lib} TYPE)
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(deps ${lib} LINK_LIBRARIES)
        if(deps)
          list(APPEND work ${deps})
        endif()
      endif()
    endif()
  endwhile()
  set(${out} ${layer} PARENT_SCOPE)
endfunction()

# suite_add_test(name SOURCES ... [LIBS ...])
# A QtTest executable registered with CTest, run headless.
function(suite_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  suite_warnings(${name})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  # Labelled by the layer the test links: ui when anything it links draws
  # widgets, report when it paints pages, store otherwise; -L jet adds the
  # old files. So ctest -L store runs the data code with no widget or gui
  # library loaded (store_tests_load_no_widgets checks that).
  suite_layer_of("${ARG_LIBS}" layer)
  file(RELATIVE_PATH where ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  if(where MATCHES "jet")
    list(APPEND ARG_LABELS jet)
  endif()
  list(APPEND ARG_LABELS ${layer})
  list(REMOVE_DUPLICATES ARG_LABELS)
  if(layer STREQUAL "store")
    set_property(GLOBAL APPEND PROPERTY SUITE_STORE_TESTS ${name})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  foreach(source ${ARG_SOURCES})
    get_filename_component(source ${source} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY SUITE_TEST_SOURCES ${source})
  endforeach()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg;SUITE_FIXTURES=${SUITE_FIXTURES_DIR};SUITE_BIN=${CMAKE_BINARY_DIR}/bin"
    TIMEOUT 300
    LABELS "${ARG_LABELS}")
  if(SUITE_SANITIZE)
    # Any finding ends the test with a failure; leaks of the libraries'
    # own globals are not findings of ours.
    set_property(TEST ${name} APPEND PROPERTY LABELS sanitize)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
      "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:halt_on_error=1"
      "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
    set_property(TEST ${name} PROPERTY TIMEOUT 900)
  endif()
endfunction()

# suite_on_server(test ...): tests that take their databases from the
# fixture helper (platform/testing/testdatabase.h) and so run on either
# engine; CI runs them again with SUITE_DB_ENGINE=postgres (ctest -L server).
function(suite_on_server)
  foreach(test ${ARGN})
    set_property(TEST ${test} APPEND PROPERTY LABELS server)
  endforeach()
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
# folders never edits a shared list. A child folder holding sources but no
# CMakeLists.txt is an error, not a folder silently left out.
function(suite_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child})
      if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
        add_subdirectory(${child})
      else()
        file(GLOB_RECURSE sources ${CMAKE_CURRENT_SOURCE_DIR}/${child}/*.cpp)
        if(sources)
          message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${child} holds sources but no CMakeLists.txt")
        endif()
      endif()
    endif()
  endforeach()
endfunction()

# Every tst_*.cpp under the folder must belong to a test: a test file that
# was renamed or dropped from its list fails the configuration.
function(suite_check_every_test_is_built folder)
  file(GLOB_RECURSE files ${folder}/tst_*.cpp)
  get_property(built GLOBAL PROPERTY SUITE_TEST_SOURCES)
  foreach(file ${files})
    if(NOT file IN_LIST built)
      message(FATAL_ERROR "${file} is not part of any test (suite_add_test)")
    endif()
  endforeach()
endfunction()
