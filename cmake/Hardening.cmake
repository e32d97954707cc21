# Debian's hardening flags, as dpkg-buildflags gives them (fortified C library
# calls, a stack protector, relocations read-only and bound at start), for
# every optimised build: the package is made from the same tree. The
# optimisation and debug flags stay the build type's own.
option(LOFTBAR_HARDENING "Build with Debian's hardening flags from dpkg-buildflags" ON)
if(LOFTBAR_HARDENING AND NOT LOFTBAR_SANITIZE AND NOT LOFTBAR_SANITIZE_THREAD
   AND NOT LOFTBAR_FUZZ AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(DPKG_BUILDFLAGS)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${DPKG_BUILDFLAGS} --get ${kind}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      separate_arguments(flags UNIX_COMMAND "${flags}")
      list(FILTER flags EXCLUDE REGEX "^-(g|O.*)$")
      set(hardening_${kind} ${flags})
    endforeach()
    add_compile_options(${hardening_CPPFLAGS} ${hardening_CXXFLAGS})
    add_link_options(${hardening_LDFLAGS})
  else()
    message(WARNING "dpkg-buildflags not found: building without Debian's hardening flags")
  endif()
endif()
