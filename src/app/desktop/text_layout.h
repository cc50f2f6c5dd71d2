// Long texts in narrow windows, whatever the toolkit: a file name of any
// length is shown whole, wrapped anywhere when it has nowhere better to
// break, or cut in the middle where one line must do (the front end then
// offers the whole name beside it). Texts are UTF-16, as windows hold them;
// a character is never split from its second half.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane {

// The width of a text in the font it is shown in, as the toolkit measures it.
using TTextWidth = std::function<int(std::u16string_view text)>;

// The text's lines (at its own line breaks first), each at most `maxWidth`
// wide: a line breaks after the last space or before the last '/' or '\'
// that fits, or, where none does, after the last character that fits (at
// least one a line).
std::vector<std::u16string> WrapAnywhere(std::u16string_view text, int maxWidth, const TTextWidth& widthOf);
// The same lines joined by line breaks.
std::u16string WrappedText(std::u16string_view text, int maxWidth, const TTextWidth& widthOf);

// The text itself when it fits `maxWidth`; otherwise its start and end with
// "…" between them, as much of each as fits.
std::u16string ElideMiddle(std::u16string_view text, int maxWidth, const TTextWidth& widthOf);

}  // namespace norvane
