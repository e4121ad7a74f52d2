# SQL lives in core and catalog only: every other folder asks the repository by name. This script
# fails, naming file and line, when a string literal in a source of FOLDERS (below ROOT) starts with an
# SQL statement.
#   cmake -DROOT=<dir> -DFOLDERS=<a;b> -P CheckSqlLiterals.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT OR NOT FOLDERS)
  message(FATAL_ERROR "CheckSqlLiterals: ROOT and FOLDERS are required")
endif()
set(statement "\"(SELECT|INSERT|UPDATE|DELETE|CREATE|ALTER|DROP|PRAGMA|WITH|REPLACE) ")
set(found "")
foreach(folder IN LISTS FOLDERS)
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.inc)
  foreach(source IN LISTS sources)
    file(STRINGS ${ROOT}/${source} lines REGEX "${statement}")
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      string(APPEND found "\n  ${source}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "SQL outside core and catalog (ask the repository by name instead):${found}")
endif()
message(STATUS "No SQL outside core and catalog in: ${FOLDERS}")
