/*
 * Loads entries by name from the system's terminfo database, so the expected strings depend on
 * what is installed there. A terminal without cursor addressing yields no value at all, while a
 * missing scroll region or autowrap control is just an empty string that callers can test.
 */
#include "platform/linux/terminal/terminal_capabilities.h"

#include <gtest/gtest.h>

namespace lpt {
namespace {

TEST(TerminalCapabilities, XtermGivesTheVtSequences) {
  const auto xterm = load_terminal_capabilities("xterm", -1);
  // An assertion rather than an expectation, because the lines below dereference the optional.
  ASSERT_TRUE(xterm.has_value()) << "the xterm terminfo entry (ncurses-base) is missing";
  EXPECT_EQ(xterm->clear, "\x1B[H\x1B[2J");
  EXPECT_EQ(xterm->move_to(5, 10), "\x1B[5;10H");
  EXPECT_EQ(xterm->move_to(1, 1), "\x1B[1;1H");
  EXPECT_EQ(xterm->set_scroll_region(1, 24), "\x1B[1;24r");
  EXPECT_EQ(xterm->autowrap_off, "\x1B[?7l");
  EXPECT_EQ(xterm->autowrap_on, "\x1B[?7h");
  EXPECT_EQ(xterm->scroll_up, "\n");
}

TEST(TerminalCapabilities, PaddingIsTakenOut) {
  const auto vt100 = load_terminal_capabilities("vt100", -1);
  ASSERT_TRUE(vt100.has_value());
  EXPECT_EQ(vt100->clear, "\x1B[H\x1B[J");           // clear=\E[H\E[J$<50>
  EXPECT_EQ(vt100->move_to(24, 80), "\x1B[24;80H");  // cup ends in $<5>

  // Only a closed $<...> holding a number, with an optional fraction and * or / marks, is removed;
  // a letter, an empty pair or a missing > leaves the text as it was.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a$<5>b", "ab"},     {"$<50*/>", ""}, {"$<1.5>x", "x"}, {"$<2/*>", ""},
      {"a$<x>b", "a$<x>b"}, {"$<5", "$<5"},  {"$<>", "$<>"},   {"100$", "100$"},
  };
  for (const auto& c : cases) EXPECT_EQ(without_padding(c.in), c.out) << c.in;
}

TEST(TerminalCapabilities, TerminalsWithoutAddressingOrRegionAreTold) {
  EXPECT_FALSE(load_terminal_capabilities("dumb", -1).has_value()) << "no cup";
  EXPECT_FALSE(load_terminal_capabilities("no-such-terminal-here", -1).has_value());
  EXPECT_FALSE(load_terminal_capabilities("", -1).has_value());
  EXPECT_FALSE(load_terminal_capabilities(nullptr, -1).has_value());

  // Still usable without a region: deleting row 1 and inserting row 24 scrolls the upper 24 rows
  // and keeps those below.
  const auto ansi = load_terminal_capabilities("ansi", -1);
  ASSERT_TRUE(ansi.has_value());
  EXPECT_TRUE(ansi->scroll_region_format.empty());
  EXPECT_EQ(ansi->set_scroll_region(1, 24), "");
  EXPECT_TRUE(ansi->autowrap_off.empty());
  EXPECT_EQ(ansi->delete_row, "\x1B[M");
  EXPECT_EQ(ansi->insert_row, "\x1B[L");
}

}  // namespace
}  // namespace lpt
