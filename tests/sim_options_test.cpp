#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/sim_options.h"

namespace lpt {
namespace {

TEST(SimOptions, AcceptedTextsSetTheirFields) {
  struct Case {
    const char* text;
    int phase;
    SimOptions::Line line;
    std::optional<std::int64_t> bad_reply_at;
    std::optional<std::int64_t> miss_pulse_at;
    const char* save_path;
  };
  using L = SimOptions::Line;
  const std::vector<Case> cases = {
      {"", 7, L::Normal, {}, {}, ""},
      {"phase=0", 0, L::Normal, {}, {}, ""},
      {"phase=3", 3, L::Normal, {}, {}, ""},
      {"line=silent", 7, L::Silent, {}, {}, ""},
      {"line=stuck", 7, L::Stuck, {}, {}, ""},
      {"bad-reply-at=0", 7, L::Normal, 0, {}, ""},
      {"miss-pulse-at=4294967296", 7, L::Normal, {}, 4294967296, ""},
      {"save=got.bin", 7, L::Normal, {}, {}, "got.bin"},
      {"save=/tmp/a=b.bin", 7, L::Normal, {}, {}, "/tmp/a=b.bin"},
      {"phase=3,save=got.bin,line=stuck,bad-reply-at=12,miss-pulse-at=40", 3, L::Stuck, 12, 40,
       "got.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Result<SimOptions> parsed = parse_sim_options(c.text);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    EXPECT_EQ(parsed.value().phase, c.phase);
    EXPECT_EQ(parsed.value().line, c.line);
    EXPECT_EQ(parsed.value().bad_reply_at, c.bad_reply_at);
    EXPECT_EQ(parsed.value().miss_pulse_at, c.miss_pulse_at);
    EXPECT_EQ(parsed.value().save_path, c.save_path);
  }
}

TEST(SimOptions, TheNewerFaultsSetTheirFields) {
  using Flip = SimOptions::BitFlip;
  struct Case {
    const char* text;
    std::optional<Flip> flip_received_at;
    std::optional<std::int64_t> silent_at;
  };
  const std::vector<Case> cases = {
      {"flip-received-at=12", Flip{12, 0}, {}},
      {"flip-received-at=0:7", Flip{0, 7}, {}},
      {"flip-received-at=4294967296:3", Flip{4294967296, 3}, {}},
      {"silent-at=0", {}, 0},
      {"silent-at=511,flip-received-at=2:4,phase=1", Flip{2, 4}, 511},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Result<SimOptions> parsed = parse_sim_options(c.text);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    EXPECT_EQ(parsed.value().flip_received_at, c.flip_received_at);
    EXPECT_EQ(parsed.value().silent_at, c.silent_at);
  }
}

TEST(SimOptions, RefusedTextsNameTheOption) {
  struct Case {
    const char* text;
    const char* complaint;
  };
  const std::vector<Case> cases = {
      {"foo", "unknown option 'foo'"},
      {"foo=1", "unknown option 'foo'"},
      {"phase=3,Phase=4", "unknown option 'Phase'"},
      {"phase=8", "bad value in option 'phase=8'"},
      {"phase=-1", "bad value in option 'phase=-1'"},
      {"phase=x", "bad value in option 'phase=x'"},
      {"phase=", "bad value in option 'phase='"},
      {"phase", "bad value in option 'phase'"},
      {"phase= 3", "bad value in option 'phase= 3'"},
      {"line=loud", "bad value in option 'line=loud'"},
      {"bad-reply-at=-1", "bad value in option 'bad-reply-at=-1'"},
      {"miss-pulse-at=1x", "bad value in option 'miss-pulse-at=1x'"},
      {"miss-pulse-at=99999999999999999999",
       "bad value in option 'miss-pulse-at=99999999999999999999'"},
      {"save=", "bad value in option 'save='"},
      {"silent-at=", "bad value in option 'silent-at='"},
      {"silent-at=+3", "bad value in option 'silent-at=+3'"},
      {"flip-received-at=", "bad value in option 'flip-received-at='"},
      {"flip-received-at=3:", "bad value in option 'flip-received-at=3:'"},
      {"flip-received-at=:3", "bad value in option 'flip-received-at=:3'"},
      {"flip-received-at=3:8", "bad value in option 'flip-received-at=3:8'"},
      {"flip-received-at=3:-1", "bad value in option 'flip-received-at=3:-1'"},
      {"flip-received-at=3:1:2", "bad value in option 'flip-received-at=3:1:2'"},
      {"flip-received-at=-3:1", "bad value in option 'flip-received-at=-3:1'"},
      {"flip-bit-at=3", "unknown option 'flip-bit-at'"},
      {"phase=7,phase=0", "option 'phase' given twice"},
      {"line=silent,phase=1,line=stuck", "option 'line' given twice"},
      {"save=a,save=a", "option 'save' given twice"},
      {"silent-at=3,silent-at=3", "option 'silent-at' given twice"},
      {"flip-received-at=5:1,flip-received-at=6", "option 'flip-received-at' given twice"},
      {"phase=3,", "empty option"},
      {",phase=3", "empty option"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Result<SimOptions> parsed = parse_sim_options(c.text);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().code, ErrorCode::BadFileName);
    EXPECT_EQ(parsed.error().message,
              "LPTSEND_PORT=sim:" + std::string(c.text) + ": " + c.complaint +
                  " (known: phase=0..7, line=silent|stuck, bad-reply-at=K, miss-pulse-at=K, "
                  "flip-received-at=K[:B], silent-at=K, save=PATH)");
  }
}

}  // namespace
}  // namespace lpt
