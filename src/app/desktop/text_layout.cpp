// Line breaking and eliding by measuring the toolkit's widths.
#include "app/desktop/text_layout.h"

#include <algorithm>

namespace norvane {
namespace {

bool IsSecondHalf(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The first position after `from` that begins a whole character.
std::size_t NextCharacter(std::u16string_view text, std::size_t from) {
    std::size_t at = from + 1;
    while (at < text.size() && IsSecondHalf(text[at]))
        ++at;
    return at;
}

// The start of the character before `to`.
std::size_t PreviousCharacter(std::u16string_view text, std::size_t to) {
    std::size_t at = to - 1;
    while (at > 0 && IsSecondHalf(text[at]))
        --at;
    return at;
}

// Whether a line may end before `at` (at most its end): after a space, or
// before a folder separator.
bool BreaksBefore(std::u16string_view line, std::size_t at) {
    if (line[at - 1] == u' ') return true;
    return at < line.size() && (line[at] == u'/' || line[at] == u'\\');
}

void WrapLine(std::u16string_view line, int maxWidth, const TTextWidth& widthOf, std::vector<std::u16string>& lines) {
    while (!line.empty()) {
        if (widthOf(line) <= maxWidth) {
            lines.emplace_back(line);
            return;
        }
        // The longest start that fits, one character at least.
        std::size_t fits = NextCharacter(line, 0);
        while (fits < line.size()) {
            const std::size_t next = NextCharacter(line, fits);
            if (widthOf(line.substr(0, next)) > maxWidth) break;
            fits = next;
        }
        std::size_t cut = fits;
        for (std::size_t at = fits; at > 0; --at)
            if (BreaksBefore(line, at)) {
                cut = at;
                break;
            }
        std::u16string_view head = line.substr(0, cut);
        while (head.size() > 1 && head.back() == u' ')
            head.remove_suffix(1);
        lines.emplace_back(head);
        line.remove_prefix(cut);
    }
}

}  // namespace

std::vector<std::u16string> WrapAnywhere(std::u16string_view text, int maxWidth, const TTextWidth& widthOf) {
    std::vector<std::u16string> lines;
    while (true) {
        const std::size_t end = text.find(u'\n');
        const std::u16string_view line = text.substr(0, end);
        if (line.empty())
            lines.emplace_back();
        else
            WrapLine(line, maxWidth, widthOf, lines);
        if (end == std::u16string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::u16string WrappedText(std::u16string_view text, int maxWidth, const TTextWidth& widthOf) {
    std::u16string joined;
    for (const std::u16string& line : WrapAnywhere(text, maxWidth, widthOf)) {
        joined += line;
        joined += u'\n';
    }
    if (!joined.empty()) joined.pop_back();
    return joined;
}

std::u16string ElideMiddle(std::u16string_view text, int maxWidth, const TTextWidth& widthOf) {
    if (widthOf(text) <= maxWidth) return std::u16string(text);
    static constexpr std::u16string_view kEllipsis = u"\u2026";
    // Keep equal shares of the start and the end, then less of each until they fit.
    const std::size_t size = text.size();
    std::size_t head = size / 2;
    while (head > 0 && IsSecondHalf(text[head]))
        --head;
    std::size_t tailStart = head;  // the end shown begins here
    while (true) {
        std::u16string shown;
        shown.append(text.substr(0, head)).append(kEllipsis).append(text.substr(tailStart));
        if (widthOf(shown) <= maxWidth || (head == 0 && tailStart == size)) return shown;
        if (tailStart < size && size - tailStart >= head)
            tailStart = NextCharacter(text, tailStart);
        else
            head = PreviousCharacter(text, head);
    }
}

}  // namespace norvane
