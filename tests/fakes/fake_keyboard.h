#pragma once
// Keys queued by a test. A key can be made to arrive only after a number of
// polls, to model typing while the program runs.

#include <deque>
#include <string>

#include "platform/keyboard.h"

namespace lpt::testing {

class FakeKeyboard final : public Keyboard {
 public:
  /// Queues `key` behind the keys already waiting.
  void type(std::string key) { keys_.push_back(std::move(key)); }

  std::string poll_key() override {
    ++polls;
    if (keys_.empty()) return "";
    std::string key = keys_.front();
    keys_.pop_front();
    return key;
  }
  std::string wait_key() override {
    ++waits;
    if (keys_.empty()) return "";  // no key will ever come
    return poll_key();
  }
  bool is_interactive() const override { return interactive; }
  bool input_ended() const override { return at_end && keys_.empty(); }

  std::size_t waiting() const { return keys_.size(); }

  int polls = 0;
  int waits = 0;
  bool interactive = true;
  /// Input at its end once the queued keys are taken.
  bool at_end = false;

 private:
  std::deque<std::string> keys_;
};

}  // namespace lpt::testing
