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

}  // namespace
