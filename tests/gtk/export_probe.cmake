# The File menu's entries that act on the page, in the real GTK shell under
# Xvfb: one process per scenario.
# Included from this folder's CMakeLists.txt: include(export_probe.cmake)
add_executable(export_probe export_probe.cpp)
target_link_libraries(export_probe PRIVATE quorvane_core quorvane_gtk quorvane_host_support nlohmann_json::nlohmann_json)
target_compile_definitions(export_probe PRIVATE QUORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

foreach(scenario entries "print a4" "print letter" save save-read-only)
  string(REPLACE " " "-" name "${scenario}")
  separate_arguments(arguments UNIX_COMMAND "${scenario}")
  add_test(NAME gtk.export.${name}
           COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/run_under_display" $<TARGET_FILE:export_probe> ${arguments})
  set_tests_properties(gtk.export.${name} PROPERTIES TIMEOUT 180 LABELS gtk)
endforeach()
