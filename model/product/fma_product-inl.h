// The fma-chain product (fma_product.h) over an instruction set's vector
// (model/simd): B packed into panels of columns, depth-major, and a tile of
// rows by panel columns kept in registers while the depth runs, each
// accumulator one element's chain.
//
// Included inside the namespace of a kernel build, after its vector and
// its register blocking:
//   kWideVectors   vectors of columns in a wide panel
//   kWideRows      rows of a tile of more than one vector of columns
//   kNarrowRows    rows of a tile of one vector of columns
// and after model/product/fma_product.h, <array>, <cstddef>, <cstdint>
// and <utility>.

using product::Product;

constexpr int32_t kWidePanel = kWideVectors * kLanes;
constexpr int kMaxRows = kWideRows > kNarrowRows ? kWideRows : kNarrowRows;

// Columns of each panel for B of `cols` columns: one vector when they fit
// in one, so that narrow layers waste no lanes.
inline int32_t PanelWidth(int32_t cols) { return cols <= kLanes ? kLanes : kWidePanel; }

inline std::size_t PanelCount(int32_t cols) {
  const int32_t width = PanelWidth(cols);
  return static_cast<std::size_t>((cols + width - 1) / width);
}

// Floats that Pack writes for B of `depth` rows and `cols` columns.
std::size_t PackedFloats(int32_t depth, int32_t cols) {
  return PanelCount(cols) * static_cast<std::size_t>(PanelWidth(cols)) *
         static_cast<std::size_t>(depth);
}

// Columns [0, count) of a row of B one float apart, then zeros to `width`
// (a whole number of vectors), a vector at a time.
inline void PackAdjacent(const float* row, int32_t count, int32_t width, float* packed) {
  for (int32_t j = 0; j < width; j += kLanes) {
    const int32_t n = count - j;
    Store(packed + j, n >= kLanes ? Load(row + j) : (n > 0 ? LoadPartial(row + j, n) : Zero()));
  }
}

// B(k, j) = b[k * depthStride + j * colStride] into panels: panel p holds,
// row by row, columns [p * width, (p + 1) * width), those past `cols` 0.
void Pack(const float* b, std::size_t depthStride, std::size_t colStride, int32_t depth,
          int32_t cols, float* packed) {
  const int32_t width = PanelWidth(cols);
  for (int32_t first = 0; first < cols; first += width) {
    const int32_t count = cols - first < width ? cols - first : width;
    for (int32_t k = 0; k < depth; ++k, packed += width) {
      const float* row = b + static_cast<std::size_t>(k) * depthStride +
                         static_cast<std::size_t>(first) * colStride;
      if (colStride == 1) {
        PackAdjacent(row, count, width, packed);
        continue;
      }
      int32_t j = 0;
      for (; j < count; ++j) packed[j] = row[static_cast<std::size_t>(j) * colStride];
      for (; j < width; ++j) packed[j] = 0.0f;
    }
  }
}

// A run of tiles in one panel: each of `groups` tiles takes the next R rows
// of A from `a` on, depth [0, depth) of the panel from `b` (rows `width`
// floats apart), and puts its chains to the next R rows of C from `c` on.
struct Tile {
  const float* a;
  std::size_t aRowStride;
  std::size_t aDepthStride;
  const float* b;
  int32_t width;
  int32_t depth;
  float* c;
  std::size_t cStride;
  int lastLanes;       // columns in the tile's last vector, 1 .. kLanes
  bool fromC;          // chains start at c's values, else at 0
  const float* bias;   // when set, c = steepness * (chain - bias), bias a packed row
  float steepness;
  int32_t groups;
};

// The loops over a tile's rows and vectors are unrolled, so that its
// accumulators live in registers.
template <int R, int V>
inline void LoadTile(const Tile& t, Vec (&acc)[R][V]) {
  if (!t.fromC) {
#pragma GCC unroll 16
    for (int i = 0; i < R; ++i) {
#pragma GCC unroll 4
      for (int v = 0; v < V; ++v) acc[i][v] = Zero();
    }
    return;
  }
#pragma GCC unroll 16
  for (int i = 0; i < R; ++i) {
    const float* c = t.c + static_cast<std::size_t>(i) * t.cStride;
#pragma GCC unroll 4
    for (int v = 0; v + 1 < V; ++v) acc[i][v] = Load(c + v * kLanes);
    acc[i][V - 1] = t.lastLanes == kLanes ? Load(c + (V - 1) * kLanes)
                                          : LoadPartial(c + (V - 1) * kLanes, t.lastLanes);
  }
}

template <int R, int V>
inline void StoreTile(const Tile& t, const Vec (&acc)[R][V]) {
#pragma GCC unroll 16
  for (int i = 0; i < R; ++i) {
    float* c = t.c + static_cast<std::size_t>(i) * t.cStride;
#pragma GCC unroll 4
    for (int v = 0; v + 1 < V; ++v) Store(c + v * kLanes, acc[i][v]);
    if (t.lastLanes == kLanes) {
      Store(c + (V - 1) * kLanes, acc[i][V - 1]);
    } else {
      StorePartial(c + (V - 1) * kLanes, acc[i][V - 1], t.lastLanes);
    }
  }
}

// The chains of an R x (V vectors) tile. A's rows are one float apart when
// kRowsAdjacent, so that one pointer reaches them all.
template <int R, int V, bool kRowsAdjacent>
inline void RunOneTile(const Tile& t) {
  Vec acc[R][V];
  LoadTile<R, V>(t, acc);
  const float* a = t.a;
  const float* b = t.b;
  const std::size_t rowStride = kRowsAdjacent ? 1 : t.aRowStride;
  for (int32_t k = 0; k < t.depth; ++k, a += t.aDepthStride, b += t.width) {
    Vec w[V];
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) w[v] = Load(b + v * kLanes);
#pragma GCC unroll 16
    for (int i = 0; i < R; ++i) {
      const Vec x = Broadcast(a[static_cast<std::size_t>(i) * rowStride]);
#pragma GCC unroll 4
      for (int v = 0; v < V; ++v) acc[i][v] = Fma(x, w[v], acc[i][v]);
    }
  }
  if (t.bias != nullptr) {
    const Vec steepness = Broadcast(t.steepness);
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) {
      const Vec bias = Load(t.bias + v * kLanes);
#pragma GCC unroll 16
      for (int i = 0; i < R; ++i) acc[i][v] = Mul(steepness, Sub(acc[i][v], bias));
    }
  }
  StoreTile<R, V>(t, acc);
}

// t.groups tiles of R rows, one below the other.
template <int R, int V, bool kRowsAdjacent>
void RunTile(const Tile& t) {
  Tile tile = t;
  const std::size_t aStep = static_cast<std::size_t>(R) * (kRowsAdjacent ? 1 : t.aRowStride);
  const std::size_t cStep = static_cast<std::size_t>(R) * t.cStride;
  for (int32_t g = 0; g < t.groups; ++g, tile.a += aStep, tile.c += cStep) {
    RunOneTile<R, V, kRowsAdjacent>(tile);
  }
}

using TileRun = void (*)(const Tile&);

template <int V, bool kRowsAdjacent, std::size_t... I>
constexpr std::array<TileRun, sizeof...(I)> RunsOf(std::index_sequence<I...>) {
  return {{&RunTile<static_cast<int>(I) + 1, V, kRowsAdjacent>...}};
}

template <bool kRowsAdjacent, std::size_t... V>
constexpr std::array<std::array<TileRun, kMaxRows>, sizeof...(V)> TableOf(
    std::index_sequence<V...>) {
  return {{RunsOf<static_cast<int>(V) + 1, kRowsAdjacent>(
      std::make_index_sequence<kMaxRows>())...}};
}

// kTileRuns[adjacent][V - 1][R - 1] runs an R x V tile.
constexpr std::array<std::array<std::array<TileRun, kMaxRows>, kWideVectors>, 2> kTileRuns = {
    {TableOf<false>(std::make_index_sequence<kWideVectors>()),
     TableOf<true>(std::make_index_sequence<kWideVectors>())}};

// Depth [first, first + depth) of the product, every panel and row. The
// chains start at 0 when fromC is false; bias, when set, is the packed
// row after the depth.
void RunDepthBlock(const Product& p, int32_t first, int32_t depth, bool fromC, bool sums,
                   float steepness) {
  const int32_t width = PanelWidth(p.cols);
  const std::size_t panelFloats =
      static_cast<std::size_t>(width) * static_cast<std::size_t>(p.packedDepth);
  const bool adjacent = p.aRowStride == 1;
  for (int32_t j = 0; j < p.cols; j += width) {
    const int32_t cols = p.cols - j < width ? p.cols - j : width;
    const int vectors = (cols + kLanes - 1) / kLanes;
    const float* panel = p.packed + static_cast<std::size_t>(j / width) * panelFloats;
    const int tileRows = vectors == 1 ? kNarrowRows : kWideRows;
    const auto& runs = kTileRuns[adjacent ? 1 : 0][static_cast<std::size_t>(vectors - 1)];
    Tile tile{nullptr,
              p.aRowStride,
              p.aDepthStride,
              panel + static_cast<std::size_t>(first) * static_cast<std::size_t>(width),
              width,
              depth,
              nullptr,
              p.cStride,
              cols - (vectors - 1) * kLanes,
              fromC,
              sums ? panel + static_cast<std::size_t>(p.depth) * static_cast<std::size_t>(width)
                   : nullptr,
              steepness,
              p.rows / tileRows};
    tile.a = p.a + static_cast<std::size_t>(first) * p.aDepthStride;
    tile.c = p.c + static_cast<std::size_t>(j);
    if (tile.groups > 0) runs[static_cast<std::size_t>(tileRows - 1)](tile);
    const int rest = p.rows % tileRows;
    if (rest > 0) {
      const auto done = static_cast<std::size_t>(p.rows - rest);
      tile.a += done * p.aRowStride;
      tile.c += done * p.cStride;
      tile.groups = 1;
      runs[static_cast<std::size_t>(rest - 1)](tile);
    }
  }
}

// The depth in blocks of kDepthBlock, every chain stored between them.
void RunProduct(const Product& p, bool fromC, bool sums, float steepness) {
  if (p.depth == 0) {
    // No terms: the chains are their starts.
    RunDepthBlock(p, 0, 0, fromC, sums, steepness);
    return;
  }
  for (int32_t first = 0; first < p.depth; first += product::kDepthBlock) {
    const int32_t depth =
        p.depth - first < product::kDepthBlock ? p.depth - first : product::kDepthBlock;
    const bool last = first + depth == p.depth;
    RunDepthBlock(p, first, depth, fromC || first > 0, sums && last, steepness);
  }
}

// C = the chains, from 0 or (fromC) from C's values.
void Chains(const Product& p, bool fromC) { RunProduct(p, fromC, false, 0.0f); }

// A layer's sums: C = steepness * (chain - bias), the chains from 0, the
// bias of column j B's packed row `depth` (so packedDepth = depth + 1).
void BiasedSums(const Product& p, float steepness) { RunProduct(p, false, true, steepness); }
