// Speed of the real operations and of the general number-to-text
// conversion (against the C library's "%.15g" on the same values).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "numbers/number_text.h"
#include "numbers/real.h"

namespace {

using namespace qel;

// The real operations take their operands as 64-bit patterns, so the bytes are copied as they are;
// a cast would convert the value to an integer.
uint64_t bits_of(double d) {
  uint64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}

// Operand pairs of moderate size, so that no operation raises an error.
struct Operands {
  std::vector<uint64_t> a, b;
  Operands() {
    // The fixed seed gives every run the same operands, so that timings can be compared.
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> mantissa(1, 10);
    // Magnitudes run from 2^-30 to below 10 * 2^30, so a product stays under 100 * 2^60, about
    // 1.2e20, and no divisor is zero.
    std::uniform_int_distribution<int> exponent(-30, 30), sign(0, 1);
    for (int i = 0; i < 1024; i++) {
      a.push_back(bits_of((sign(rng) ? -1 : 1) * std::ldexp(mantissa(rng), exponent(rng))));
      b.push_back(bits_of((sign(rng) ? -1 : 1) * std::ldexp(mantissa(rng), exponent(rng))));
    }
  }
};
const Operands operands;

// Op is a template argument, so each operation gets a loop of its own and no function pointer is
// read from a variable while timing.
template <uint64_t (*Op)(uint64_t, uint64_t)>
void BM_Real(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Op(operands.a[i], operands.b[i]));
    // The mask wraps 1023 to 0 and works because the number of pairs, 1024, is a power of two.
    i = (i + 1) & 1023;
  }
}
BENCHMARK(BM_Real<real_add>)->Name("real_add");
BENCHMARK(BM_Real<real_mul>)->Name("real_mul");
BENCHMARK(BM_Real<real_div>)->Name("real_div");

void BM_RealCompare(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(real_lt(operands.a[i], operands.b[i]));
    i = (i + 1) & 1023;
  }
}
BENCHMARK(BM_RealCompare)->Name("real_compare");

// Values between 1e-3 and 1e9, spread over the decades.
std::vector<double> print_values() {
  std::mt19937_64 rng(7);
  // The exponent is drawn evenly, not the value: values drawn evenly up to 1e9 would be nine
  // tenths above 1e8.
  std::uniform_real_distribution<double> decade(-3, 9);
  std::vector<double> v;
  for (int i = 0; i < 1024; i++) v.push_back(std::pow(10.0, decade(rng)));
  return v;
}
const std::vector<double> values = print_values();

void BM_FormatReal(benchmark::State& state) {
  char text[kFormatRealMax];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatReal(bits_of(values[i]), text));
    // Makes the compiler treat the characters written to text as used, not just the returned
    // result.
    benchmark::ClobberMemory();
    i = (i + 1) & 1023;
  }
}
BENCHMARK(BM_FormatReal)->Name("FormatReal");

void BM_Snprintf(benchmark::State& state) {
  char text[32];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.15g", values[i]));
    benchmark::ClobberMemory();
    i = (i + 1) & 1023;
  }
}
BENCHMARK(BM_Snprintf)->Name("snprintf_15g");

}  // namespace

BENCHMARK_MAIN();
