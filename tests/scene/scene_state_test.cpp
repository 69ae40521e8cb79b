#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "scene/scene_canvas.h"

namespace {

TEST(SceneState, StartsAtTheDocumentedValues) {
  const SceneState s;
  EXPECT_EQ(s.lastMouseX, 0.0f);
  EXPECT_EQ(s.lastMouseY, 0.0f);
  EXPECT_EQ(s.panX, 0.0f);
  EXPECT_EQ(s.panY, 0.0f);
  EXPECT_EQ(s.dollyZ, -6.0f);
  EXPECT_EQ(s.spinAngle, 0.0f);
  EXPECT_EQ(s.panScaleX, 0.05f);
  EXPECT_EQ(s.panScaleY, 0.05f);
  EXPECT_EQ(s.spinScale, 0.01f);
  EXPECT_EQ(s.dollyScale, 0.05f);
  EXPECT_EQ(s.dragging, 0);
}

TEST(SceneState, SphereConstants) {
  EXPECT_EQ(sphereRadius, 0.5f);
  EXPECT_EQ(sphereSlices, 10);
  EXPECT_EQ(sphereStacks, 10);
}

TEST(NodeQuadrics, SixDistinctQuadricsExistBeforeAnyContext) {
  // No window or GL context exists yet in this test; the quadrics were
  // made during static initialisation.
  std::set<GLUquadricObj*> distinct;
  for (GLUquadricObj* q : NodeQuadrics) {
    EXPECT_NE(q, nullptr);
    distinct.insert(q);
  }
  EXPECT_EQ(distinct.size(), 6u);
}

// The drag sums are rounded to float once, when stored. Summing in float
// rounds twice and lands elsewhere in these cases (worked in decimal):
//  pan:   0.1f + 13 * 0.05f = 0.100000001490116 + 0.650000009685755
//         = 0.750000011175871, nearest float 0.75; in float arithmetic
//         13 * 0.05f rounds to 0.650000035762787 and the sum to 0.750000060.
//  dolly: -6 + 90 * 0.05f = -1.499999932944775, nearest float
//         -1.49999988079071 (the float just above -1.5); in float
//         arithmetic 90 * 0.05f rounds to 4.5 and the sum is -1.5.
TEST(ApplyMouse, RoundsOnlyTheStoredResult) {
  SceneState s;
  s.panX = 0.1f;
  ASSERT_FALSE(ApplyMouse(s, 0, 0, true, false));
  ASSERT_TRUE(ApplyMouse(s, 13, 0, true, false));
  EXPECT_EQ(s.panX, 0.75f);

  SceneState r;
  ASSERT_FALSE(ApplyMouse(r, 0, 0, false, true));
  ASSERT_TRUE(ApplyMouse(r, 0, 90, false, true));
  EXPECT_EQ(r.dollyZ, std::nextafter(-1.5f, 0.0f));
}

}  // namespace
