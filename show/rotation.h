// Several data files shown in turn: each for a while, in the order given, round and round. The
// rotation only says which file is current and when the next is due; the display reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int64_t kDefaultEverySeconds = 30;  // how long each file is shown unless told
constexpr int64_t kMaxEverySeconds = 86400 * 365;  // the longest --every: a year

struct rotation {
  std::vector<std::string> files;        // the data files, in order; at least one when shown
  int64_t every = kDefaultEverySeconds;  // seconds each file is shown
  size_t current = 0;                    // the file shown now
  int64_t shown_for = 0;                 // seconds it has been shown

  const std::string& current_file() const { return files[current]; }
  // More than one file: the display moves on from one to the next.
  bool turns() const { return files.size() > 1; }
  // Counts seconds gone by; true when the current file has had its time and the next is due.
  bool pass(int64_t seconds) {
    if (seconds > 0) shown_for += seconds;
    return turns() && shown_for >= every;
  }
  // The file after the i-th, the first after the last.
  size_t after(size_t i) const { return files.empty() ? 0 : (i + 1) % files.size(); }
  // The i-th file is shown from now on.
  void show(size_t i) {
    current = i;
    shown_for = 0;
  }
};
