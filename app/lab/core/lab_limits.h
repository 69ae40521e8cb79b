#ifndef TALVO_APP_LAB_LAB_LIMITS_H
#define TALVO_APP_LAB_LAB_LIMITS_H

#include <cstdint>

// The largest problems the lab takes. The lab keeps every epoch's weights
// (EpochHistory), 4 bytes a weight an epoch; the largest network these
// allow (64 inputs, 4 hidden layers of 32, 16 outputs) has
// 32 * 65 + 3 * 32 * 33 + 16 * 33 = 5,776 weights: 23,104 bytes an epoch,
// 231 MB for 10,000 epochs (and at most ten times that at kMaxEpochLimit).
// The built-in sets' default 2-3-1 network has 13 weights: 52 bytes an
// epoch.
namespace talvo::lab {

inline constexpr int32_t kMaxInputs = 64;
inline constexpr int32_t kMaxOutputs = 16;
inline constexpr int32_t kMaxHiddenLayers = 4;
inline constexpr int32_t kMaxHiddenWidth = 32;
inline constexpr int64_t kMaxEpochLimit = 100000;

}  // namespace talvo::lab

#endif
