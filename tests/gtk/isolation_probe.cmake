# What the real GTK shell keeps to itself, under Xvfb: one process per scenario.
# Included from this folder's CMakeLists.txt: include(isolation_probe.cmake)
add_executable(isolation_probe isolation_probe.cpp)
target_link_libraries(isolation_probe PRIVATE quorvane_core quorvane_gtk quorvane_host_support nlohmann_json::nlohmann_json)
target_compile_definitions(isolation_probe PRIVATE QUORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

foreach(scenario network script-urls folder-dialog save-dialog)
  add_test(NAME gtk.isolation.${scenario}
           COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/run_under_display" $<TARGET_FILE:isolation_probe> ${scenario})
  set_tests_properties(gtk.isolation.${scenario} PROPERTIES TIMEOUT 120 LABELS gtk)
endforeach()

# Without its load filter the page never loads: start-up ends with the reason.
add_test(NAME gtk.isolation.no-load-filter
         COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/run_under_display" --expect-status 101
                 --expect-stderr "error while running Quorvane: no temporary folder for the web view's load filter"
                 env TMPDIR=/nonexistent/quorvane $<TARGET_FILE:quorvane>)
set_tests_properties(gtk.isolation.no-load-filter PROPERTIES TIMEOUT 120 LABELS gtk)
