// make_system_console: the terminal console when standard output is a
// terminal that terminfo can address, the stream console otherwise.

#include <langinfo.h>
#include <locale.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/console/cp437.h"
#include "platform/linux/terminal/stream_console.h"
#include "platform/linux/terminal/system_terminal.h"
#include "platform/linux/terminal/terminal_console.h"

namespace lpt {

namespace {

bool names_utf8(const char* text) {
  return text != nullptr &&
         (strcasestr(text, "UTF-8") != nullptr || strcasestr(text, "UTF8") != nullptr);
}

/// The encoding of the user's LC_CTYPE. The locale is looked at through its
/// own object, so the process's locale (and with it every ctype call) stays
/// "C". A locale that is named but not installed (common in containers) is
/// taken by its name: LANG=en_US.UTF-8 means a UTF-8 terminal all the same.
TextEncoding locale_text_encoding() {
  if (locale_t user = newlocale(LC_CTYPE_MASK, "", locale_t{}); user != locale_t{}) {
    const bool utf8 = names_utf8(nl_langinfo_l(CODESET, user));
    freelocale(user);
    return utf8 ? TextEncoding::Utf8 : TextEncoding::EightBit;
  }
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      return names_utf8(value) ? TextEncoding::Utf8 : TextEncoding::EightBit;
    }
  }
  return TextEncoding::EightBit;
}

}  // namespace

std::string as_shown_on_screen(std::string_view text) {
  return screen_text(text, locale_text_encoding());
}

Result<std::unique_ptr<Console>> make_system_console(SignalChecks& signals) {
  const TextEncoding encoding = locale_text_encoding();
  auto output = std::make_unique<FdOutputSink>(STDOUT_FILENO, "standard output", &signals);
  const char* terminal_name = std::getenv("TERM");
  if (isatty(STDOUT_FILENO) && terminal_name != nullptr &&
      std::strcmp(terminal_name, "dumb") != 0) {
    if (auto capabilities = load_terminal_capabilities(terminal_name, STDOUT_FILENO)) {
      auto console =
          std::make_unique<TerminalConsole>(std::move(*capabilities), std::move(output), encoding);
      if (!console->signal_actions().status().ok())
        return console->signal_actions().status().error();
      return std::unique_ptr<Console>(std::move(console));
    }
  }
  return std::unique_ptr<Console>(std::make_unique<StreamConsole>(std::move(output), encoding));
}

}  // namespace lpt
