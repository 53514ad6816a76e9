#pragma once

#include <string>
#include <string_view>

namespace cotelor {

// Text for a terminal, where names and words from outside (a program's name,
// a device's description, a printer's status) end up: every control character
// is written as an escape a reader can see, so none can move the cursor, clear
// the screen or retitle the window. C0 and DEL as "\x1b", C1 (U+0080..U+009F,
// which a terminal also obeys) as "\u009b", and a byte that is not UTF-8 as
// "\xff". A backslash stays as it is, so the text may pass through twice.
// With `saltos`, a line feed stays a line break.
std::string TextoVisible(std::string_view texto, bool saltos = false);

}  // namespace cotelor
