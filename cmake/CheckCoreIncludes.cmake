cmake_minimum_required(VERSION 3.25)
# Fails when a core source includes anything but the C++ standard library or
# another core header: the core stays free of Qt and of operating-system APIs.
# Run as: cmake -DCORE_DIR=src/core -DSTAMP=file -P CheckCoreIncludes.cmake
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

file(GLOB SOURCES "${CORE_DIR}/*.h" "${CORE_DIR}/*.cpp")
set(failures "")
foreach(source IN LISTS SOURCES)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "<([^>]+)>")
      if(NOT CMAKE_MATCH_1 IN_LIST standard_headers)
        string(APPEND failures "\n  ${source}: <${CMAKE_MATCH_1}>")
      endif()
    elseif(line MATCHES "\"([^\"]+)\"")
      if(NOT CMAKE_MATCH_1 MATCHES "^core/")
        string(APPEND failures "\n  ${source}: \"${CMAKE_MATCH_1}\"")
      endif()
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "core may include only the C++ standard library and core headers:${failures}")
endif()
file(TOUCH "${STAMP}")
