// The vector every build of the target has: NEON on AArch64, the portable
// struct elsewhere. Included inside the namespace of the plain kernel
// build, after <arm_neon.h> on AArch64 and <cstring>.
#if defined(__aarch64__)
#include "model/simd/neon-inl.h"
#else
#include "model/simd/plain-inl.h"
#endif
