file(REMOVE_RECURSE
  "CMakeFiles/core.dir/command_line.o"
  "CMakeFiles/core.dir/command_line.o.d"
  "CMakeFiles/core.dir/command_words.o"
  "CMakeFiles/core.dir/command_words.o.d"
  "CMakeFiles/core.dir/execute_errors.o"
  "CMakeFiles/core.dir/execute_errors.o.d"
  "CMakeFiles/core.dir/launcher.o"
  "CMakeFiles/core.dir/launcher.o.d"
  "CMakeFiles/core.dir/profile.o"
  "CMakeFiles/core.dir/profile.o.d"
  "CMakeFiles/core.dir/settings.o"
  "CMakeFiles/core.dir/settings.o.d"
  "CMakeFiles/core.dir/text.o"
  "CMakeFiles/core.dir/text.o.d"
  "libcore.a"
  "libcore.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/core.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
