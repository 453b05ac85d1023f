#pragma once
// gtest's view of a Status or Result: ASSERT_TRUE(succeeded(port->open()))
// shows the failure's message when it fails, ASSERT_FALSE(succeeded(...))
// says that a refusal did not come.

#include <gtest/gtest.h>

#include "platform/error.h"

// Beside Status, in its namespace, so that a test anywhere in lpt finds it.
namespace lpt {

inline ::testing::AssertionResult succeeded(const Status& status) {
  if (status.ok()) return ::testing::AssertionSuccess() << "succeeded";
  return ::testing::AssertionFailure() << "failed: " << status.error().message;
}

template <class T>
::testing::AssertionResult succeeded(const Result<T>& result) {
  if (result.ok()) return ::testing::AssertionSuccess() << "succeeded";
  return ::testing::AssertionFailure() << "failed: " << result.error().message;
}

}  // namespace lpt
