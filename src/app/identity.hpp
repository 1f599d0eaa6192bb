#pragma once

#include <string_view>

namespace quorvane {

// Who the application is. Fixed when the program is built; nothing at run time
// (program name, environment, arguments) changes it.
struct AppIdentity {
  std::string_view product_name;
  std::string_view package_name;
  std::string_view version;
  std::string_view application_id;
};

inline constexpr AppIdentity app_identity{
    .product_name = "Quorvane",
    .package_name = "quorvane",
    // Both set by the build (CMakeLists.txt), which also uses them for the
    // package and the install rules.
    .version = QUORVANE_VERSION,
    .application_id = QUORVANE_APPLICATION_ID,
};

}  // namespace quorvane
