#include "app/page_zoom.hpp"

#include <array>

namespace quorvane {
namespace {

// From half size to three times: the text stays readable at the small end,
// and one card still fits the 360-point minimum width at the large end.
constexpr std::array zoom_steps{0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

// A level the web view reports back may differ from the step it was given in
// its last digits.
constexpr double tolerance = 0.005;

}  // namespace

double zoom_in_from(double level) {
  for (const double step : zoom_steps) {
    if (step > level + tolerance) return step;
  }
  return zoom_steps.back();
}

double zoom_out_from(double level) {
  for (auto step = zoom_steps.rbegin(); step != zoom_steps.rend(); ++step) {
    if (*step < level - tolerance) return *step;
  }
  return zoom_steps.front();
}

}  // namespace quorvane
