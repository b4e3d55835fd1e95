// ScanString against the C library's sscanf on the same formats and texts. Measure in an
// optimised build without sanitizers, e.g.
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release && cmake --build build/bench --target scan_bench
//   build/bench/tests/bench/scan_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>

#include "scan/scan.h"

namespace {

// The configuration reader's friend entry.
constexpr char kFriendText[] = "192.168.1.20, CTRL+ALT+F5";
constexpr char kFriendFormat[] = "%d.%d.%d.%d,%n";

// A word, a delimited set and a number.
constexpr char kMixedText[] = "  tessaloranth  host-name.lan,label  -1234.5625e-2 rest";
constexpr char kMixedFormat[] = "%s %[^,],%s %f";

void BM_FriendEntry_ScanString(benchmark::State& state) {
  int32_t a, b, c, d, n;
  for (auto _ : state) {
    int r = ScanString(kFriendText, kFriendFormat, &a, &b, &c, &d, &n);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_FriendEntry_ScanString);

void BM_FriendEntry_sscanf(benchmark::State& state) {
  int a, b, c, d, n;
  for (auto _ : state) {
    int r = sscanf(kFriendText, kFriendFormat, &a, &b, &c, &d, &n);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_FriendEntry_sscanf);

void BM_Mixed_ScanString(benchmark::State& state) {
  char word[32], host[32], label[32];
  float value;
  for (auto _ : state) {
    int r = ScanString(kMixedText, kMixedFormat, word, host, label, &value);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_Mixed_ScanString);

void BM_Mixed_sscanf(benchmark::State& state) {
  char word[32], host[32], label[32];
  float value;
  for (auto _ : state) {
    int r = sscanf(kMixedText, kMixedFormat, word, host, label, &value);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_Mixed_sscanf);

}  // namespace

BENCHMARK_MAIN();
