// Timing for the benchmark programs: the best of several runs, printed as
// one line per figure.
#pragma once

#include <windows.h>

#include <cstdio>
#include <functional>

namespace qv::bench {

// Seconds of the fastest of `runs` calls of `work`.
inline double Best(int runs, const std::function<void()>& work) {
  LARGE_INTEGER freq, a, b;
  QueryPerformanceFrequency(&freq);
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    QueryPerformanceCounter(&a);
    work();
    QueryPerformanceCounter(&b);
    double s = static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(freq.QuadPart);
    if (s < best) best = s;
  }
  return best;
}

inline void Report(const char* what, size_t bytes, double seconds) {
  std::printf("%-40s %8zu bytes  %8.2f ms  %8.1f MB/s\n", what, bytes, seconds * 1e3, bytes / seconds / 1e6);
}

}  // namespace qv::bench
