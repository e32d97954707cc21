# Empty custom commands generated dependencies file for core_include_check.
# This may be replaced when dependencies are built.
