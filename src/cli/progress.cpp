// The progress line: name, place in the batch, bytes done of total, rate and
// time left; drawn after half a second, so that short files show nothing.
#include "cli/progress.h"

#include <algorithm>
#include <cstdio>

#include "cli/cli.h"
#include "cli/system.h"
#include "cli/terminal.h"

namespace norvane::cli {
namespace {

// Keeps one status line on standard error while a file command runs. The command calls Progress
// with its byte counts; that looks at the interrupt first, then at the clock, and only then builds
// and writes a line. The width drawn is remembered, so that the next draw or Clear can cover it.
// The answer steers the command: false tells it to stop.
constexpr auto kFirstDraw = std::chrono::milliseconds(500);
constexpr auto kRedraw = std::chrono::milliseconds(100);

std::string DurationText(double seconds) {
    // Adding a half makes the cast round to the nearest second: 59.6 becomes 60 and reads "1:00",
    // and 3725 reads "1:02:05".
    const long whole = static_cast<long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

// "[2/5] " for a file of a batch; nothing for a file alone.
std::string PlaceText(std::size_t index, std::size_t count) {
    if (count < 2) return {};
    char text[48];
    std::snprintf(text, sizeof text, "[%zu/%zu] ", index, count);
    return text;
}

// The columns the text takes: one a character of UTF-8.
std::size_t Columns(const std::string& text) {
    // Continuation bytes have the form 10xxxxxx and are left out, so a two-byte letter counts
    // once.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

TProgressLine::TProgressLine(std::string name, std::size_t index, std::size_t count, bool show,
                             TInterruptWord onInterrupt)
    : FName(std::move(name)),
      FPlace(PlaceText(index, count)),
      FShow(show && IsTerminal(kStandardError)),
      FEscapes(FShow && TakesLineEscapes(kStandardError)),
      FOnInterrupt(onInterrupt),
      FStart(std::chrono::steady_clock::now()) {}

TProgressLine::~TProgressLine() {
    Clear();
}

void TProgressLine::Clear() {
    if (FDrawn) {
        std::string clear = "\r";
        if (FEscapes)
            clear.append("\033[K");
        else
            clear.append(FColumns, ' ').append("\r");
        WriteText(stderr, clear);
    }
    FDrawn = false;
    FColumns = 0;
}

bool TProgressLine::Progress(std::int64_t done, std::int64_t total) {
    // Looked at before FShow, so that an interrupt stops the command even when no line is shown.
    if (InterruptSignal() != 0) {
        if (!FInterrupted) {
            FInterrupted = true;
            Clear();
            static const char* const words[] = {": interrupted, restoring ...",
                                                ": interrupted, discarding the new file ...", ": interrupted"};
            // The enumerator is the index, so the words must stay in the order of TInterruptWord.
            Complain(FName + words[static_cast<int>(FOnInterrupt)]);
        }
        return false;
    }
    if (!FShow) return true;
    const auto now = std::chrono::steady_clock::now();
    // Past this point at least half a second has gone by, so the division for the rate never meets
    // zero.
    if (now - FStart < kFirstDraw || now - FLastDrawn < kRedraw) return true;
    FLastDrawn = now;
    FDrawn = true;
    const double seconds = std::chrono::duration<double>(now - FStart).count();
    const double rate = static_cast<double>(done) / seconds;
    std::string line = FPlace + FName + "  " + ByteCountText(static_cast<double>(done));
    if (total >= 0) line += " of " + ByteCountText(static_cast<double>(total));
    line += "  " + ByteCountText(rate) + "/s";
    if (total >= 0 && rate > 0) line += "  " + DurationText(static_cast<double>(total - done) / rate) + " left";
    // Without the escape, spaces cover what is left of a longer line before.
    const std::size_t columns = Columns(line);
    // Without the escape, a line of 52 columns after one of 60 gets 8 spaces; FColumns stays at
    // 60, so Clear still covers the full width.
    std::string drawn = "\r";
    drawn.append(line);
    if (FEscapes)
        drawn.append("\033[K");
    else
        drawn.append(FColumns - std::min(FColumns, columns), ' ');
    WriteText(stderr, drawn);
    FColumns = std::max(FColumns, columns);
    std::fflush(stderr);
    return true;
}

}  // namespace norvane::cli
