# The include check: every `#include "FOLDER/..."` in a source folder (and in its test folder) must
# name a folder of its own target or of a target it links. Run as
#   cmake -DLAYOUT=<build>/layout.cmake -DROOT=<tree with src/ and tests/> -P check_includes.cmake
# It prints each offending line and fails when there is one.
cmake_minimum_required(VERSION 3.25)
include("${LAYOUT}")

set(faults 0)
foreach(area src tests)
  file(GLOB folders LIST_DIRECTORIES true RELATIVE "${ROOT}/${area}" "${ROOT}/${area}/*")
  foreach(folder IN LISTS folders)
    if(NOT IS_DIRECTORY "${ROOT}/${area}/${folder}" OR NOT DEFINED QM_TARGET_OF_${folder})
      continue()  # files at the top, tests/fuzz and other folders without a target of their own
    endif()
    set(target ${QM_TARGET_OF_${folder}})
    file(GLOB_RECURSE sources "${ROOT}/${area}/${folder}/*.h" "${ROOT}/${area}/${folder}/*.cpp")
    foreach(source IN LISTS sources)
      file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z_]+)/.*" "\\1" named "${line}")
        if(DEFINED QM_TARGET_OF_${named} AND NOT named IN_LIST QM_ALLOWED_${target})
          file(RELATIVE_PATH shown "${ROOT}" "${source}")
          message("${shown}: ${line}: ${target} does not link ${QM_TARGET_OF_${named}}")
          math(EXPR faults "${faults} + 1")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) point at a target that is not linked")
endif()
message("includes follow the links")
