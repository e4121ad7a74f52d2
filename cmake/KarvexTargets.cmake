# Declarative helpers for the project's libraries, tests and benchmarks.

set(KX_WARNINGS -Wall -Wextra -Wpedantic)

# kx_library(NAME <name> SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...] [RESOURCES ...])
# Builds the static library kx_<name>; headers are included as "<folder>/<Unit>.h" from the root.
function(kx_library)
  cmake_parse_arguments(A "" "NAME" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS;RESOURCES" ${ARGN})
  add_library(kx_${A_NAME} STATIC ${A_SOURCES})
  target_include_directories(kx_${A_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(kx_${A_NAME} PRIVATE ${KX_WARNINGS})
  target_link_libraries(kx_${A_NAME} PUBLIC ${A_PUBLIC_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  set_target_properties(kx_${A_NAME} PROPERTIES AUTOMOC ON AUTORCC ON)
  if(A_RESOURCES)
    target_sources(kx_${A_NAME} PRIVATE ${A_RESOURCES})
  endif()
endfunction()

# kx_test(NAME <name> [GUI] SOURCES ... DEPS ...)
# One GoogleTest executable; every test in it is registered with CTest. GUI tests run inside a
# QApplication (offscreen platform), the others inside a QCoreApplication.
function(kx_test)
  cmake_parse_arguments(A "GUI" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  target_compile_options(${A_NAME} PRIVATE ${KX_WARNINGS})
  if(A_GUI)
    set(main kx_testmain_gui)
  else()
    set(main kx_testmain)
  endif()
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} kx_testsupport ${main} GTest::gtest GTest::gmock)
  set_target_properties(${A_NAME} PROPERTIES AUTOMOC ON)
  gtest_discover_tests(${A_NAME} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Europe/Berlin")
endfunction()

# kx_bench(NAME <name> SOURCES ... DEPS ...)
function(kx_bench)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  target_compile_options(${A_NAME} PRIVATE ${KX_WARNINGS})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} benchmark::benchmark)
endfunction()

include(GoogleTest)
