#pragma once
// gtest's view of a Status or Result: ASSERT_TRUE(succeeded(port->open()))
// shows the failure's message when it fails, ASSERT_FALSE(succeeded(...))
// says that a refusal did not come; and the check every pin adapter's
// failures during the run share.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/error.h"
#include "platform/port.h"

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

/// A write of 2 and a read made while the port's calls fail: each a device
/// error with the message given (the failing register or lines named).
inline void expect_device_errors_during_the_run(Port& port, const std::string& write_message,
                                                const std::string& read_message) {
  const Status write = port.write_data(2);
  ASSERT_FALSE(succeeded(write));
  EXPECT_EQ(write.error().code, ErrorCode::DeviceIoError);
  EXPECT_EQ(write.error().message, write_message);
  const Result<std::uint8_t> read = port.read_status();
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().code, ErrorCode::DeviceIoError);
  EXPECT_EQ(read.error().message, read_message);
}

}  // namespace lpt
