# The application menu of the real GTK shell, under Xvfb: one process per scenario.
# Included from this folder's CMakeLists.txt: include(menu_probe.cmake)
add_executable(menu_probe menu_probe.cpp)
target_link_libraries(menu_probe PRIVATE quorvane_core quorvane_gtk quorvane_host_support nlohmann_json::nlohmann_json)

set(menu_scenarios menu-bar about about-keys editing quit close-window)
foreach(scenario ${menu_scenarios})
  add_test(NAME gtk.menu.${scenario}
           COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/run_under_display" $<TARGET_FILE:menu_probe> ${scenario})
  set_tests_properties(gtk.menu.${scenario} PROPERTIES TIMEOUT 120 LABELS gtk)
endforeach()
