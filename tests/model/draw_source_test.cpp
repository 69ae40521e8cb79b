#include "model/draw_source.h"

#include <gtest/gtest.h>

#include "scripted_draws.h"

TEST(DrawSource, OverrideReplacesTheSourceAndNestedOverridesRestoreInOrder) {
  ScriptedDraws outer({7, 8});
  EXPECT_EQ(NextDraw(), 7);
  {
    ScriptedDraws inner({9});
    EXPECT_EQ(NextDraw(), 9);
    EXPECT_EQ(inner.count(), 1u);
  }
  // The outer script resumes where it stopped, and saw none of the inner draws.
  EXPECT_EQ(NextDraw(), 8);
  EXPECT_EQ(outer.count(), 2u);
}

TEST(DrawSource, RealDrawsStayInRange) {
  // 2^17 draws cover two full cycles of bits 16..30 of many states; a draw
  // outside 0..32767 would mean the mask or the shift is wrong.
  int32_t low = kDrawMax, high = 0;
  for (int i = 0; i < (1 << 17); ++i) {
    const int32_t d = NextDraw();
    low = std::min(low, d);
    high = std::max(high, d);
  }
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, kDrawMax);
}
