// The benchmarks' summaries of their timed samples.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace zel::bench {

// The value below which `p` per cent of the samples lie, between two
// samples by linear interpolation; 0 without samples.
inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double rank = p / 100.0 * static_cast<double>(v.size() - 1);
  const std::size_t low = static_cast<std::size_t>(rank);
  const std::size_t high = std::min(low + 1, v.size() - 1);
  return v[low] + (v[high] - v[low]) * (rank - static_cast<double>(low));
}

// The middle sample, or the mean of the two middle ones.
inline double Median(std::vector<double> v) { return Percentile(std::move(v), 50); }

inline double Mean(const std::vector<double>& v) {
  double sum = 0;
  for (const double x : v) sum += x;
  return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

}  // namespace zel::bench
