// Timing for the benchmark programs of this folder.
#pragma once

#include <chrono>

// Mean nanoseconds of f(i) over i = 0 .. n - 1.
template <typename F> double nanoseconds_each(int n, F f) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; i++) f(i);
  std::chrono::duration<double, std::nano> d = std::chrono::steady_clock::now() - start;
  return d.count() / n;
}
