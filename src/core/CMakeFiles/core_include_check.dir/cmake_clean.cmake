file(REMOVE_RECURSE
  "CMakeFiles/core_include_check"
  "core_includes.stamp"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/core_include_check.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
