// An instruction set's entry points (x86_kernels.h), over network-inl.h and
// logistic-inl.h.
//
// Included by an instruction set's translation unit inside its namespace
// and target region, after its anonymous namespace (avx2.cpp, avx512.cpp);
// includes nothing itself.

void Network(const NetView& net, const float* inputs, float* x, float* y, float* outputs) {
  NetworkPass(net, inputs, x, y, outputs);
}

void Logistics(const float* sums, int32_t count, float* out) { LogisticsOf(sums, count, out); }
