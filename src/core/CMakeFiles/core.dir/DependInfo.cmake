
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/core/command_line.cpp" "CMakeFiles/core.dir/command_line.o" "gcc" "CMakeFiles/core.dir/command_line.o.d"
  "/work/main/src/core/command_words.cpp" "CMakeFiles/core.dir/command_words.o" "gcc" "CMakeFiles/core.dir/command_words.o.d"
  "/work/main/src/core/execute_errors.cpp" "CMakeFiles/core.dir/execute_errors.o" "gcc" "CMakeFiles/core.dir/execute_errors.o.d"
  "/work/main/src/core/launcher.cpp" "CMakeFiles/core.dir/launcher.o" "gcc" "CMakeFiles/core.dir/launcher.o.d"
  "/work/main/src/core/profile.cpp" "CMakeFiles/core.dir/profile.o" "gcc" "CMakeFiles/core.dir/profile.o.d"
  "/work/main/src/core/settings.cpp" "CMakeFiles/core.dir/settings.o" "gcc" "CMakeFiles/core.dir/settings.o.d"
  "/work/main/src/core/text.cpp" "CMakeFiles/core.dir/text.o" "gcc" "CMakeFiles/core.dir/text.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
