// The portable vector: four floats in a struct, every operation a loop
// over them that compilers may vectorise, the fused multiply-add std::fma
// per lane. Included inside the namespace of a kernel build (see README.md).

constexpr int kLanes = 4;

struct Vec {
  float lane[kLanes];
};

inline Vec Zero() { return {{0.0f, 0.0f, 0.0f, 0.0f}}; }

inline Vec Broadcast(float x) { return {{x, x, x, x}}; }

inline Vec Load(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }

inline void Store(float* p, Vec v) {
  for (int i = 0; i < kLanes; ++i) p[i] = v.lane[i];
}

// Lanes [0, n) from p, n < kLanes, the rest 0.
inline Vec LoadPartial(const float* p, int n) {
  Vec v = Zero();
  for (int i = 0; i < n; ++i) v.lane[i] = p[i];
  return v;
}

// Lanes [0, n) to p, n < kLanes; nothing after them is written.
inline void StorePartial(float* p, Vec v, int n) {
  for (int i = 0; i < n; ++i) p[i] = v.lane[i];
}

// a * b + c rounded once, lane by lane.
inline Vec Fma(Vec a, Vec b, Vec c) {
  Vec r;
  for (int i = 0; i < kLanes; ++i) r.lane[i] = std::fma(a.lane[i], b.lane[i], c.lane[i]);
  return r;
}

inline Vec Sub(Vec a, Vec b) {
  Vec r;
  for (int i = 0; i < kLanes; ++i) r.lane[i] = a.lane[i] - b.lane[i];
  return r;
}

inline Vec Mul(Vec a, Vec b) {
  Vec r;
  for (int i = 0; i < kLanes; ++i) r.lane[i] = a.lane[i] * b.lane[i];
  return r;
}
