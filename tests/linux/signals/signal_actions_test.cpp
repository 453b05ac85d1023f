// SignalActions, the owner of an object's signal-time clean-up: it runs
// while registered, not after, and a full table is refused whole.

#include "platform/linux/signals/signal_actions.h"
#include "fakes/status_check.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/linux/signals/emergency.h"

namespace lpt {
namespace {

void count(void* context) { ++*static_cast<int*>(context); }

TEST(SignalActions, RunWhileRegisteredAndMovedWithTheirOwner) {
  int runs = 0;
  SignalActions first(&runs, {.emergency = &count}, "the first");
  ASSERT_TRUE(succeeded(first.status()));
  run_emergency_actions();
  EXPECT_EQ(runs, 1);
  SignalActions second = std::move(first);
  run_emergency_actions();
  EXPECT_EQ(runs, 2) << "moved, still registered once";
  second.reset();
  run_emergency_actions();
  EXPECT_EQ(runs, 2) << "reset: run no more";
}

TEST(SignalActions, AFullTableIsRefusedWholeAndNamesTheOwner) {
  // The stop table filled: a set whose emergency action goes in first and
  // whose stop action then finds no room must leave nothing registered.
  int unused = 0, refused_runs = 0;
  std::vector<std::unique_ptr<SignalActions>> held;
  for (;;) {
    auto one =
        std::make_unique<SignalActions>(&unused, SignalActions::Set{.stop = &count}, "a filler");
    if (!one->status().ok()) break;
    held.push_back(std::move(one));
    ASSERT_LT(held.size(), 1000u) << "the table never filled";
  }
  const SignalActions refused(&refused_runs, {.emergency = &count, .stop = &count},
                              "the refused one");
  ASSERT_FALSE(succeeded(refused.status()));
  EXPECT_NE(refused.status().error().message.find("preparing the refused one for signals"),
            std::string::npos)
      << refused.status().error().message;
  run_emergency_actions();
  EXPECT_EQ(refused_runs, 0) << "its emergency action was taken out again";
  held.clear();
  const SignalActions after(&refused_runs, {.emergency = &count, .stop = &count}, "the next");
  EXPECT_TRUE(succeeded(after.status())) << "room again once the fillers went";
}

}  // namespace
}  // namespace lpt
