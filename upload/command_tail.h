#pragma once
// The command tail: the text after the program name, which names the file
// to upload.

#include <string>

namespace lpt {

/// The upload name from the program's arguments: the arguments joined by
/// single blanks, leading blanks dropped, letters a to z upper-cased,
/// trailing blanks kept; "" with no arguments. argv[0] is the program.
std::string command_tail(int argc, const char* const* argv);

/// The same text as the user typed it, letters left as they are: the file
/// the user meant, which the program opens first when it exists.
std::string typed_command_tail(int argc, const char* const* argv);

}  // namespace lpt
