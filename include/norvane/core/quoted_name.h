// Names as messages show them. A name whose characters all print is shown as
// it is, so that the system's messages keep their exact words; a name that
// holds a control character (a line feed, an escape sequence), a C1 control
// or a byte that is no UTF-8 is quoted as a POSIX shell reads it back, in the
// coreutils' shell-escape style: 'a'$'\n''b'. Quoted, a name can neither
// split a line of output nor reach the terminal as a control sequence.
#pragma once

#include <string>

namespace norvane {

std::string QuotedName(const std::string& name);

}  // namespace norvane
