#include "app/page_zoom.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quorvane {
namespace {

TEST(PageZoom, StepsUpAndDownThroughTheSameLevels) {
  std::vector<double> up{actual_size_zoom};
  for (double level = actual_size_zoom; zoom_in_from(level) != level;) up.push_back(level = zoom_in_from(level));
  EXPECT_EQ(up, (std::vector<double>{1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0}));

  std::vector<double> down{up.back()};
  for (double level = up.back(); zoom_out_from(level) != level;) down.push_back(level = zoom_out_from(level));
  EXPECT_EQ(down, (std::vector<double>{3.0, 2.5, 2.0, 1.75, 1.5, 1.25, 1.1, 1.0, 0.9, 0.8, 0.67, 0.5}));
}

TEST(PageZoom, StopsAtBothEnds) {
  EXPECT_EQ(zoom_in_from(3.0), 3.0);
  EXPECT_EQ(zoom_in_from(7.0), 3.0);
  EXPECT_EQ(zoom_out_from(0.5), 0.5);
  EXPECT_EQ(zoom_out_from(0.1), 0.5);
}

TEST(PageZoom, ALevelJustOffAStepCountsAsThatStep) {
  // What the web view may report back for a step it was given.
  EXPECT_EQ(zoom_in_from(1.0999999), 1.25);
  EXPECT_EQ(zoom_out_from(1.1000001), 1.0);
  EXPECT_EQ(zoom_in_from(0.6699), 0.8);
  // A level between two steps goes to the nearer one in the chosen direction.
  EXPECT_EQ(zoom_in_from(1.3), 1.5);
  EXPECT_EQ(zoom_out_from(1.3), 1.25);
}

}  // namespace
}  // namespace quorvane
