# Declarative helpers for the project's libraries, tests and benchmarks. Each refuses arguments it does
# not know, so a misspelt keyword cannot silently drop sources or dependencies.

set(KX_WARNINGS -Wall -Wextra -Wpedantic)
include(GoogleTest)
include(CheckLinkerFlag)

# Test files are compiled with light optimisation in the optimised build types: GoogleTest's macros
# expand to much code, which -O1 compiles in about two thirds of the time, while the libraries under
# test keep the build type's optimisation. They carry no debug information either (writing it is a good
# part of compiling those macros); the libraries under test keep theirs, so a failing test can still be
# followed into the code it calls.
set(kx_optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
set(KX_TEST_OPTIONS ${KX_WARNINGS} $<${kx_optimised}:-O1> $<${kx_optimised}:-g0>)

# Test and benchmark programs are linked without the libraries' debug information: copying it into each
# of some eighty executables made a link take about five times as long and the build folder grow by
# gigabytes. The program itself keeps it.
set(KX_LEAN_LINK $<${kx_optimised}:LINKER:--strip-debug>)

# gold links the large test executables about half again as fast as the default linker.
check_linker_flag(CXX -fuse-ld=gold KX_HAVE_GOLD)
if(KX_HAVE_GOLD AND NOT KX_FUZZ)
  add_link_options(-fuse-ld=gold)
endif()

function(kx_refuse_unknown_arguments helper)
  if(ARGN)
    message(FATAL_ERROR "${helper}: unknown arguments: ${ARGN}")
  endif()
endfunction()

# Precompiled headers. The standard library, Qt and GoogleTest make up most of the compile time of a
# translation unit here, so a few shared header sets are compiled once and every target reuses the one
# of its kind. Off for the fuzz build (clang with instrumentation), which thereby also checks that the
# decoders' files name their own includes; -DKX_PCH=OFF does the same for a whole build.
if(KX_FUZZ)
  set(kx_pch_default OFF)
else()
  set(kx_pch_default ON)
endif()
option(KX_PCH "Precompile the standard library, Qt and GoogleTest headers" ${kx_pch_default})

set(KX_PCH_CORE_HEADERS
  <algorithm> <array> <chrono> <cmath> <cstdint> <functional> <map> <memory> <mutex> <optional>
  <set> <stdexcept> <string> <string_view> <utility> <vector>
  <QByteArray> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray> <QJsonDocument>
  <QJsonObject> <QList> <QMap> <QRegularExpression> <QSet> <QString> <QStringList> <QVariant>)
set(KX_PCH_WIDGET_HEADERS
  <QApplication> <QColor> <QFont> <QFontMetricsF> <QImage> <QLabel> <QLineEdit> <QMouseEvent>
  <QPainter> <QPixmap> <QPointer> <QTimer> <QWidget>)
set(KX_PCH_TEST_HEADERS <gmock/gmock.h> <gtest/gtest.h>)

# kx_pch_set(<kind> LIBS ... HEADERS ...): the header set kx_pch_<kind> that targets of that kind reuse.
# A set is an object library of one empty file; the compiler accepts its header set only for targets
# with the same code-relevant options (GCC says so under -Winvalid-pch), which holds for every target
# here because they share the build type's flags, the warnings and Qt's options.
function(kx_pch_set kind)
  cmake_parse_arguments(A "" "" "LIBS;HEADERS;OPTIONS" ${ARGN})
  kx_refuse_unknown_arguments(kx_pch_set ${A_UNPARSED_ARGUMENTS})
  set(source ${CMAKE_BINARY_DIR}/pch/${kind}.cpp)
  file(GENERATE OUTPUT ${source} CONTENT "// The precompiled header set '${kind}'.\n")
  add_library(kx_pch_${kind} OBJECT ${source})
  # -Wpedantic and -O change predefined macros, so they are part of what must match.
  target_compile_options(kx_pch_${kind} PRIVATE ${A_OPTIONS})
  target_link_libraries(kx_pch_${kind} PRIVATE ${A_LIBS})
  target_precompile_headers(kx_pch_${kind} PRIVATE ${A_HEADERS})
endfunction()

if(KX_PCH)
  kx_pch_set(core LIBS Qt6::Core OPTIONS ${KX_WARNINGS} HEADERS ${KX_PCH_CORE_HEADERS})
  kx_pch_set(widgets LIBS Qt6::Widgets OPTIONS ${KX_WARNINGS}
    HEADERS ${KX_PCH_CORE_HEADERS} ${KX_PCH_WIDGET_HEADERS})
  kx_pch_set(test LIBS Qt6::Core GTest::gtest GTest::gmock OPTIONS ${KX_TEST_OPTIONS}
    HEADERS ${KX_PCH_CORE_HEADERS} ${KX_PCH_TEST_HEADERS})
  kx_pch_set(widgettest LIBS Qt6::Widgets GTest::gtest GTest::gmock OPTIONS ${KX_TEST_OPTIONS}
    HEADERS ${KX_PCH_CORE_HEADERS} ${KX_PCH_WIDGET_HEADERS} ${KX_PCH_TEST_HEADERS})
endif()

# Unity builds. Each library and test program is compiled in batches of up to KX_UNITY_BATCH sources
# of one folder, one translation unit per batch: most of a unit's time here goes into loading the
# precompiled headers and into instantiating the same Qt and GoogleTest templates again, so a batch of
# eight costs about a third of its eight files compiled one by one. Hence no two sources of a folder
# that share a batch may define the same name of their own (in an anonymous namespace, static, const,
# or an alias at namespace scope): give such names the file's subject. Batches follow the folders, so
# the files of one page topic, which share its look alias, stay together. Off for the fuzz build, which
# compiles each decoder file on its own and so checks that it names its own includes; -DKX_UNITY=OFF
# does the same for a whole build.
if(KX_FUZZ)
  set(kx_unity_default OFF)
else()
  set(kx_unity_default ON)
endif()
option(KX_UNITY "Compile each library and test program in batches of sources" ${kx_unity_default})
set(KX_UNITY_BATCH 8 CACHE STRING "Sources per batch of a unity build")

# kx_unity(<target>): <target> is compiled in batches of its sources, folder by folder, when unity
# builds are on. Call it in the folder that declares the target.
function(kx_unity target)
  if(NOT KX_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(folders "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(folder ${source} DIRECTORY)
    if(IS_ABSOLUTE "${folder}")
      file(RELATIVE_PATH folder ${CMAKE_CURRENT_SOURCE_DIR} ${folder})
    endif()
    string(MAKE_C_IDENTIFIER "f${folder}" key)
    if(NOT DEFINED count_${key})
      set(count_${key} 0)
    endif()
    math(EXPR batch "${count_${key}} / ${KX_UNITY_BATCH}")
    math(EXPR count_${key} "${count_${key}} + 1")
    set_source_files_properties(${source} PROPERTIES UNITY_GROUP "${key}_${batch}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# kx_precompile(<target> <kind>): <target> reuses the header set of <kind> (core, widgets, test,
# widgettest) when precompiled headers are on.
function(kx_precompile target kind)
  if(KX_PCH)
    target_precompile_headers(${target} REUSE_FROM kx_pch_${kind})
  endif()
endfunction()

# kx_precompile_for_folder(<target>): a library or benchmark reuses the header set of the level folder
# it is declared in; only ui (with its kit), pages and app use widgets.
function(kx_precompile_for_folder target)
  get_filename_component(level ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(level MATCHES "^(ui|kit|pages|app)$")
    kx_precompile(${target} widgets)
  else()
    kx_precompile(${target} core)
  endif()
endfunction()

# kx_expose_folder(<target> <scope>): <target> offers the headers of the folder it is declared in, and
# only those, as "<folder>/<Unit>.h" (the folder's path from the root, e.g. "ui/kit/Button.h"). The
# include path is a folder of its own in the build tree that holds one link to the source folder, so a
# target sees the headers of itself and of what it links, never the whole source root: an include
# against the level order does not compile.
# An optional third argument names another folder to offer (the test helpers offer all of tests/).
function(kx_expose_folder target scope)
  set(source ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARGC GREATER 2)
    set(source ${ARGV2})
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${source})
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(CREATE_LINK ${source} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# kx_library(NAME <name> [MOC] SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...] [RESOURCES ...])
# Builds the static library kx_<name>; its headers are included as "<folder>/<Unit>.h" by itself and
# by the targets that link it (kx_expose_folder).
# MOC runs Qt's meta-object compiler: only for a library with a Q_OBJECT class.
function(kx_library)
  cmake_parse_arguments(A "MOC" "NAME" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS;RESOURCES" ${ARGN})
  kx_refuse_unknown_arguments(kx_library ${A_UNPARSED_ARGUMENTS})
  add_library(kx_${A_NAME} STATIC ${A_SOURCES})
  kx_expose_folder(kx_${A_NAME} PUBLIC)
  target_compile_options(kx_${A_NAME} PRIVATE ${KX_WARNINGS})
  target_link_libraries(kx_${A_NAME} PUBLIC ${A_PUBLIC_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  kx_precompile_for_folder(kx_${A_NAME})
  kx_unity(kx_${A_NAME})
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
  kx_unity(${A_NAME})
  target_compile_options(${A_NAME} PRIVATE ${KX_TEST_OPTIONS})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} kx_testsupport ${main} GTest::gtest GTest::gmock)
  target_link_options(${A_NAME} PRIVATE ${KX_LEAN_LINK})
  if(A_GUI)
    kx_precompile(${A_NAME} widgettest)
    target_link_libraries(${A_NAME} PRIVATE kx_widgettestsupport)
    target_compile_definitions(${A_NAME} PRIVATE KX_SCREENSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/screenshots")
  else()
    kx_precompile(${A_NAME} test)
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
  target_link_options(${A_NAME} PRIVATE ${KX_LEAN_LINK})
  kx_precompile_for_folder(${A_NAME})
endfunction()
