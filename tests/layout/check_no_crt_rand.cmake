# Replays need the platform's own generator: no game source may call the C library's rand or
# srand (only plat::rand and plat::srand). Run as
#   cmake -DROOT=<tree with src/> -P check_no_crt_rand.cmake
# It prints each offending line and fails when there is one.
cmake_minimum_required(VERSION 3.25)

set(faults 0)
file(GLOB_RECURSE sources "${ROOT}/src/*.h" "${ROOT}/src/*.cpp")
foreach(source IN LISTS sources)
  file(RELATIVE_PATH shown "${ROOT}" "${source}")
  if(shown MATCHES "^src/platform/core/crt_random\\.(h|cpp)$")
    continue()  # the generator itself
  endif()
  file(STRINGS "${source}" lines REGEX "(^|[^A-Za-z0-9_])s?rand[ \t]*\\(")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "//.*$" "" code "${line}")
    string(REGEX REPLACE "plat::s?rand[ \t]*\\(" "" code "${code}")
    if(code MATCHES "(^|[^A-Za-z0-9_])s?rand[ \t]*\\(")
      message("${shown}: ${line}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} call(s) of the C library's rand or srand")
endif()
message("no C library rand or srand")
