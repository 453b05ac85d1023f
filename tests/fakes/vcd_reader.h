#pragma once
// Reads a Value Change Dump the way a waveform viewer would: the variables
// declared in the header, then every value change with its time.

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace lpt::testing {

struct VcdChange {
  std::int64_t time;
  std::string name;
  int value;  // -1 for an unknown (x) value
};

struct VcdDump {
  std::map<std::string, std::string> header;  // "$timescale" -> "1ns", ...
  std::map<std::string, int> widths;          // variable name -> bits
  std::vector<VcdChange> changes;             // in file order, $dumpvars included
  /// The comments after the header: how many changes came before each, and
  /// its words joined by single blanks.
  std::vector<std::pair<std::size_t, std::string>> comments;
  std::string problem;  // empty when the file parsed

  /// The values of `name` after time 0, in order.
  std::vector<int> values(const std::string& name) const {
    std::vector<int> out;
    for (const auto& c : changes) {
      if (c.name == name && c.time > 0) out.push_back(c.value);
    }
    return out;
  }
  /// The times of those values.
  std::vector<std::int64_t> times(const std::string& name) const {
    std::vector<std::int64_t> out;
    for (const auto& c : changes) {
      if (c.name == name && c.time > 0) out.push_back(c.time);
    }
    return out;
  }
};

inline VcdDump read_vcd(const std::string& path) {
  VcdDump dump;
  std::ifstream in(path);
  if (!in) {
    dump.problem = "cannot open " + path;
    return dump;
  }
  std::map<std::string, std::string> names;  // id -> name
  std::string word;
  // Header: keyword sections ending in $end.
  while (in >> word && word != "$enddefinitions") {
    std::vector<std::string> body;
    std::string part;
    while (in >> part && part != "$end") body.push_back(part);
    if (word == "$var" && body.size() >= 4) {
      names[body[2]] = body[3];
      dump.widths[body[3]] = std::stoi(body[1]);
    } else {
      std::string joined;
      for (const auto& b : body) joined += (joined.empty() ? "" : " ") + b;
      dump.header[word] = joined;
    }
  }
  in >> word;  // the $end of $enddefinitions
  std::int64_t time = -1;
  auto value_of = [](const std::string& bits) {
    int v = 0;
    for (char c : bits) {
      if (c != '0' && c != '1') return -1;
      v = v * 2 + (c - '0');
    }
    return v;
  };
  auto add = [&](const std::string& id, int value) {
    auto it = names.find(id);
    if (it == names.end()) {
      dump.problem = "undeclared id " + id;
      return;
    }
    dump.changes.push_back({time, it->second, value});
  };
  while (in >> word) {
    if (word == "$dumpvars" || word == "$end") continue;
    if (word == "$comment") {
      std::string text, part;
      while (in >> part && part != "$end") text += (text.empty() ? "" : " ") + part;
      dump.comments.emplace_back(dump.changes.size(), text);
    } else if (word[0] == '#') {
      const std::int64_t next = std::stoll(word.substr(1));
      if (next <= time) dump.problem = "time " + word + " does not increase";
      time = next;
    } else if (word[0] == 'b') {
      std::string id;
      in >> id;
      add(id, value_of(word.substr(1)));
    } else {
      add(word.substr(1), value_of(word.substr(0, 1)));
    }
  }
  return dump;
}

}  // namespace lpt::testing
