cmake_minimum_required(VERSION 3.25)
# Fails when a layer's source includes what the layer may not: core only the
# C++ standard library and core headers, so it stays free of Qt and of
# operating-system APIs; ui also Qt and ui headers, but never platform or a
# system library, which reach it only through core's ports.
# Run as: cmake -DLAYER=core|ui -DLAYER_DIR=src/core -DSTAMP=file -P CheckLayerIncludes.cmake
set(standard_headers
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfloat charconv chrono
  cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine
  csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque
  exception execution expected filesystem format forward_list fstream functional future
  initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map
  memory memory_resource mutex new numbers numeric optional ostream queue random ranges ratio
  regex scoped_allocator semaphore set shared_mutex source_location span sstream stack
  stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
  type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
  version)

if(LAYER STREQUAL "ui")
  set(own_headers "^(core|ui)/")
  set(qt_headers "^Q")
else()
  set(own_headers "^core/")
  set(qt_headers "^$")
endif()

file(GLOB SOURCES "${LAYER_DIR}/*.h" "${LAYER_DIR}/*.cpp")
set(failures "")
foreach(source IN LISTS SOURCES)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "<([^>]+)>")
      if(NOT CMAKE_MATCH_1 IN_LIST standard_headers AND NOT CMAKE_MATCH_1 MATCHES "${qt_headers}")
        string(APPEND failures "\n  ${source}: <${CMAKE_MATCH_1}>")
      endif()
    elseif(line MATCHES "\"([^\"]+)\"")
      if(NOT CMAKE_MATCH_1 MATCHES "${own_headers}")
        string(APPEND failures "\n  ${source}: \"${CMAKE_MATCH_1}\"")
      endif()
    endif()
  endforeach()
endforeach()

if(failures)
  if(LAYER STREQUAL "ui")
    message(FATAL_ERROR "ui may include only the C++ standard library, Qt, core and ui headers:${failures}")
  endif()
  message(FATAL_ERROR "core may include only the C++ standard library and core headers:${failures}")
endif()
file(TOUCH "${STAMP}")
