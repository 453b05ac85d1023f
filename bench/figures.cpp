#include "bench/figures.h"

#include <algorithm>
#include <cstdarg>

namespace lpt::bench {

std::string format(const char* pattern, ...) {
  va_list arguments;
  va_start(arguments, pattern);
  char text[512];
  std::vsnprintf(text, sizeof text, pattern, arguments);
  va_end(arguments);
  return text;
}

namespace {

const char* verdict_text(Verdict verdict) {
  switch (verdict) {
    case Verdict::Met: return "met";
    case Verdict::NotMet: return "NOT MET";
    case Verdict::ReportOnly: return "report";
  }
  return "";
}

}  // namespace

void print_table(const std::vector<Figure>& figures, std::FILE* out) {
  std::size_t widths[3] = {6, 8, 6};  // "figure", "measured", "budget"
  for (const Figure& figure : figures) {
    widths[0] = std::max(widths[0], figure.name.size());
    widths[1] = std::max(widths[1], figure.measured.size());
    widths[2] = std::max(widths[2], figure.budget.size());
  }
  auto row = [&](const std::string& a, const std::string& b, const std::string& c, const char* d) {
    std::fprintf(out, "%-*s | %-*s | %-*s | %s\n", static_cast<int>(widths[0]), a.c_str(),
                 static_cast<int>(widths[1]), b.c_str(), static_cast<int>(widths[2]), c.c_str(), d);
  };
  row("figure", "measured", "budget", "verdict");
  std::fprintf(out, "%s-|-%s-|-%s-|-%s\n", std::string(widths[0], '-').c_str(),
               std::string(widths[1], '-').c_str(), std::string(widths[2], '-').c_str(), "-------");
  for (const Figure& figure : figures) {
    row(figure.name, figure.measured, figure.budget, verdict_text(figure.verdict));
  }
}

}  // namespace lpt::bench
