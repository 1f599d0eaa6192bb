#pragma once

namespace quorvane {

// The page's zoom, as a factor of its actual size. The menu, its keys and
// Control with the wheel all move through the same steps, so zooming in and
// out again always comes back to where it began.
inline constexpr double actual_size_zoom = 1.0;

// The next step above `level`; the largest step stays where it is.
double zoom_in_from(double level);

// The next step below `level`; the smallest step stays where it is.
double zoom_out_from(double level);

}  // namespace quorvane
