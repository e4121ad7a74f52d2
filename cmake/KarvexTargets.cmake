# Declarative helpers for the project's libraries, tests and benchmarks. Each refuses arguments it does
# not know, so a misspelt keyword cannot silently drop sources or dependencies.

set(KX_WARNINGS -Wall -Wextra -Wpedantic)
include(GoogleTest)

function(kx_refuse_unknown_arguments helper)
  if(ARGN)
    message(FATAL_ERROR "${helper}: unknown arguments: ${ARGN}")
  endif()
endfunction()

# kx_library(NAME <name> [MOC] SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...] [RESOURCES ...])
# Builds the static library kx_<name>; headers are included as "<folder>/<Unit>.h" from the root.
# MOC runs Qt's meta-object compiler: only for a library with a Q_OBJECT class.
function(kx_library)
  cmake_parse_arguments(A "MOC" "NAME" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS;RESOURCES" ${ARGN})
  kx_refuse_unknown_arguments(kx_library ${A_UNPARSED_ARGUMENTS})
  add_library(kx_${A_NAME} STATIC ${A_SOURCES})
  target_include_directories(kx_${A_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(kx_${A_NAME} PRIVATE ${KX_WARNINGS})
  target_link_libraries(kx_${A_NAME} PUBLIC ${A_PUBLIC_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  if(A_MOC)
    set_target_properties(kx_${A_NAME} PROPERTIES AUTOMOC ON)
  endif()
  if(A_RESOURCES)
    set_target_properties(kx_${A_NAME} PROPERTIES AUTORCC ON)
    target_sources(kx_${A_NAME} PRIVATE ${A_RESOURCES})
  endif()
endfunction()

# kx_test(NAME <name> [GUI] SOURCES ... DEPS ...)
# One GoogleTest executable; every test in it is registered with CTest. Its entry point (made in
# tests/support) registers the text pairs of the level the test folder is named after (tests/<level>)
# and runs inside a QCoreApplication, or inside a QApplication on the offscreen platform for GUI. A GUI
# test links the widget test support and saves its screenshots into KX_SCREENSHOT_DIR (screenshots/
# in its build folder).
function(kx_test)
  cmake_parse_arguments(A "GUI" "NAME" "SOURCES;DEPS" ${ARGN})
  kx_refuse_unknown_arguments(kx_test ${A_UNPARSED_ARGUMENTS})
  get_filename_component(level ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(main kx_testmain_${level})
  if(NOT TARGET ${main})
    message(FATAL_ERROR "kx_test: no test entry point for the level '${level}' (see tests/support)")
  endif()
  get_target_property(gui ${main} KX_GUI)
  if(NOT gui STREQUAL A_GUI)
    message(FATAL_ERROR "kx_test: ${A_NAME} and the entry point of '${level}' disagree about GUI")
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  target_compile_options(${A_NAME} PRIVATE ${KX_WARNINGS})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} kx_testsupport ${main} GTest::gtest GTest::gmock)
  if(A_GUI)
    target_link_libraries(${A_NAME} PRIVATE kx_widgettestsupport)
    target_compile_definitions(${A_NAME} PRIVATE KX_SCREENSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/screenshots")
  endif()
  gtest_discover_tests(${A_NAME} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# kx_bench(NAME <name> SOURCES ... DEPS ...)
function(kx_bench)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS" ${ARGN})
  kx_refuse_unknown_arguments(kx_bench ${A_UNPARSED_ARGUMENTS})
  add_executable(${A_NAME} ${A_SOURCES})
  target_compile_options(${A_NAME} PRIVATE ${KX_WARNINGS})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} benchmark::benchmark)
endfunction()
