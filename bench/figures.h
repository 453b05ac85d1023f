#pragma once
// The table that lptsend-bench ends with: one row per figure, its measured
// value, its budget and whether the budget is met.

#include <cstdio>
#include <string>
#include <vector>

namespace lpt::bench {

enum class Verdict { Met, NotMet, ReportOnly };

struct Figure {
  std::string name;      // "1 delay unit overhead"
  std::string measured;  // "1.0004 (5334 steps, 1.52 ns a step)"
  std::string budget;    // "<= 1.05"
  Verdict verdict = Verdict::ReportOnly;
};

/// printf into a std::string.
[[gnu::format(printf, 1, 2)]] std::string format(const char* pattern, ...);

/// Met when `met`, else NotMet.
inline Verdict verdict_of(bool met) { return met ? Verdict::Met : Verdict::NotMet; }

/// The rows as a plain-text table with the header
/// "figure | measured | budget | verdict", columns padded to their widest
/// cell.
void print_table(const std::vector<Figure>& figures, std::FILE* out);

}  // namespace lpt::bench
