#pragma once
// The FunctionFS side of the gadget: the mounted instance, its ep0 (the
// descriptors written, then the events and control requests read and
// answered) and its two bulk endpoint files.

#include <linux/usb/functionfs.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vendor_requests.h"

namespace ftdi_fake {

/// Every member throws std::runtime_error naming the path and what to do,
/// except where noted.
class FfsFunction {
 public:
  /// Mounts FunctionFS instance `instance` on `mount_dir` (created if
  /// missing) unless something is mounted there already.
  FfsFunction(std::string instance, std::string mount_dir);
  /// Closes the files and unmounts what the constructor mounted; errors dropped.
  ~FfsFunction();
  FfsFunction(const FfsFunction&) = delete;
  FfsFunction& operator=(const FfsFunction&) = delete;

  /// Opens ep0, writes both blobs, then opens the endpoint files.
  void start(const std::vector<std::uint8_t>& descriptors,
             const std::vector<std::uint8_t>& strings);

  int ep0() const { return ep0_; }
  int in_endpoint() const { return in_; }
  int out_endpoint() const { return out_; }

  /// Reads the events waiting on ep0 (call when poll says it is readable)
  /// and answers each SETUP through `requests`. Returns the events' types in
  /// order. A control request the host gave up on is not an error.
  std::vector<usb_functionfs_event_type> handle_events(VendorRequests& requests);

  /// Closes the endpoint files and ep0 and unmounts; safe to call twice.
  void close();

 private:
  void answer_setup(const usb_ctrlrequest& setup, VendorRequests& requests);
  int open_file(const char* name, int flags);

  const std::string instance_;
  const std::string dir_;
  bool mounted_ = false;
  int ep0_ = -1;
  int in_ = -1;
  int out_ = -1;
};

/// "BIND", "ENABLE", ...
const char* event_name(usb_functionfs_event_type type);

}  // namespace ftdi_fake
