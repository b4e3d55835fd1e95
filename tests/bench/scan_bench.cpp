// ScanString against the C library's sscanf on the same formats, texts and destinations.
// Each case runs once through each scanner; measure in an optimised build without
// sanitizers, with the two interleaved and repeated, e.g.
//   cmake --preset bench -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" && cmake --build --preset bench
//   build/bench/tests/bench/scan_bench --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
// or scripts/measure scanner, which does that and prints the ratios.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>

#include "scan/scan.h"

namespace {

using Scanner = int (*)(const char* text, const char* format, ...);

// Runs one scan per iteration; the destinations are the caller's, so that both scanners
// store into the same kind of storage.
template <typename Scan>
void Measure(benchmark::State& state, Scan scan) {
  for (auto _ : state) {
    int r = scan();
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
}

// The configuration reader's friend entry: an address and where its hotkey begins.
void BM_Friend(benchmark::State& state, Scanner scanner) {
  int32_t a, b, c, d, n;
  Measure(state, [&] { return scanner("192.168.1.20, CTRL+ALT+F5", "%d.%d.%d.%d,%n", &a, &b, &c, &d, &n); });
}

// A word, a delimited set, another word and a number with an exponent.
void BM_Mixed(benchmark::State& state, Scanner scanner) {
  char word[64], host[64], label[64];
  float value;
  Measure(state, [&] {
    return scanner("  tessaloranth  host-name.lan,label  -1234.5625e-2 rest", "%s %[^,],%s %f", word, host,
                   label, &value);
  });
}

// A colour in hexadecimal, a file mode in octal and a size whose prefix picks the base.
void BM_Bases(benchmark::State& state, Scanner scanner) {
  uint32_t colour, mode, size;
  Measure(state, [&] { return scanner("ff8000 0644 0x1F40", "%x %o %i", &colour, &mode, &size); });
}

// An ini line split into its key and value.
void BM_KeyValue(benchmark::State& state, Scanner scanner) {
  char key[64], value[64];
  Measure(state, [&] { return scanner("HotkeyPaste=WIN+INSERT", "%63[^=]=%63s", key, value); });
}

// A plain decimal number.
void BM_Float(benchmark::State& state, Scanner scanner) {
  float value;
  Measure(state, [&] { return scanner("-12.375", "%f", &value); });
}

// Three small numbers: a screen's width, height and colour depth.
void BM_Integers(benchmark::State& state, Scanner scanner) {
  int32_t width, height, depth;
  Measure(state, [&] { return scanner("1920 1080 32", "%d %d %d", &width, &height, &depth); });
}

#define SIDE_BY_SIDE(bm)                         \
  BENCHMARK_CAPTURE(bm, ScanString, ScanString); \
  BENCHMARK_CAPTURE(bm, sscanf, sscanf)

SIDE_BY_SIDE(BM_Friend);
SIDE_BY_SIDE(BM_Mixed);
SIDE_BY_SIDE(BM_Bases);
SIDE_BY_SIDE(BM_KeyValue);
SIDE_BY_SIDE(BM_Float);
SIDE_BY_SIDE(BM_Integers);

}  // namespace

BENCHMARK_MAIN();
