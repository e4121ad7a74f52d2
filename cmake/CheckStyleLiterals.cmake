# Looks are data of the theme: text styles and colours are named in ui/kit/Theme.h and, for what is
# a page's own, in look headers (<Name>Look.h, or <Name>Theme.h in the shell). This script fails,
# naming file and line, on a text-style tuple ({size, colour, bold, display}) or an ARGB colour
# literal (0xAARRGGBB) in any other source of FOLDERS (below ROOT).
#   cmake -DROOT=<dir> -DFOLDERS=<a;b> -P CheckStyleLiterals.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT OR NOT FOLDERS)
  message(FATAL_ERROR "CheckStyleLiterals: ROOT and FOLDERS are required")
endif()
set(tuple "TKXTextStyle[ \t]*[A-Za-z_]*[ \t]*[{(][0-9]|[{][0-9.]+, *(TKXTheme::)?[A-Za-z]+, *(true|false), *(true|false) *[}]")
set(colour "0[xX][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]")
set(found "")
foreach(folder IN LISTS FOLDERS)
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  foreach(source IN LISTS sources)
    get_filename_component(name ${source} NAME)
    if(name MATCHES "^Theme\\.(h|cpp)$" OR name MATCHES "(Look|Theme)\\.h$")
      continue()
    endif()
    file(STRINGS ${ROOT}/${source} lines REGEX "(${tuple})|(${colour})")
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      string(APPEND found "\n  ${source}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Looks outside the theme and the look headers (name a role in ui/kit/Theme.h "
                      "or a look in the page's look header):${found}")
endif()
message(STATUS "No looks outside the theme and the look headers in: ${FOLDERS}")
