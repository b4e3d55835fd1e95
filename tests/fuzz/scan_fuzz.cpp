// Fuzzes ScanString with both the format and the text taken from the input: the format,
// a NUL, then the text. Every destination is large enough for anything the format and the
// text allow, so that any write the sanitizers report is the scanner's fault.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scan/conversion_spec.h"
#include "scan/scan.h"

namespace {

constexpr size_t kMaxInput = 4096;
constexpr size_t kDestinations = 24;  // one per "%" of the format at most
constexpr int32_t kMaxRepeat = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return -1;
  const uint8_t* split = static_cast<const uint8_t*>(memchr(data, 0, size));
  std::string format(reinterpret_cast<const char*>(data), split != nullptr ? split - data : size);
  std::string text;
  if (split != nullptr) text.assign(reinterpret_cast<const char*>(split + 1), data + size - (split + 1));
  const size_t textLength = strlen(text.c_str());  // the scanner's end of input

  // Each directive that takes a destination starts at a "%" and takes one. A numeric
  // directive stores up to 8 bytes per repetition: an explicit count bounds those, and a
  // count of 0 stops within textLength + 1 repetitions, since every repetition but the last
  // consumes input. Strings take at most textLength characters of 2 bytes and a NUL.
  size_t percents = 0;
  size_t elements = textLength + 2;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (++percents > kDestinations) return -1;
    ConversionSpec spec;
    ParseConversionSpec(format.c_str() + i, &spec);
    if (spec.repeat > kMaxRepeat) return -1;
    elements = std::max(elements, static_cast<size_t>(spec.repeat));
  }
  const size_t bytes = 8 * elements;
  void* d[kDestinations];
  for (void*& p : d) p = malloc(bytes);

  int result = ScanString(text.c_str(), format.c_str(), d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8],
                          d[9], d[10], d[11], d[12], d[13], d[14], d[15], d[16], d[17], d[18], d[19], d[20],
                          d[21], d[22], d[23]);
  if (result < -1) abort();

  for (void* p : d) free(p);
  return 0;
}
