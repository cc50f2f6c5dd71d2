// The progress of one file on standard error while it is a terminal: one line
// redrawn at most ten times a second (by escape where the terminal takes it,
// else covered with spaces), and the message when an interrupt stops it.
#pragma once

#include <chrono>
#include <string>

#include "norvane/app/file_command.h"
#include "app/messages.h"

namespace norvane::cli {

// How a file command puts things back when it is interrupted, for its message.
enum class TInterruptWord { Restoring, Discarding, Stopping };

class TProgressLine : public TFileCommandObserver {
public:
    // `index` and `count` place the file in a batch ("[2/5]"; none for count 1).
    TProgressLine(std::string name, std::size_t index, std::size_t count, bool show, TInterruptWord onInterrupt);
    ~TProgressLine() override;
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    // Redraws the line when it is due; answers false once an interrupt
    // arrived, after saying "NAME: interrupted, restoring ...". `total` is
    // negative when the size is unknown (standard input).
    bool Progress(std::int64_t done, std::int64_t total) override;
    // Removes the line, so that the next message starts on a clean one.
    void Clear();

private:
    std::string FName, FPlace;
    bool FShow;
    bool FEscapes;  // the terminal clears a line's rest by escape; else spaces cover it
    TInterruptWord FOnInterrupt;
    std::size_t FColumns = 0;  // of the longest line drawn
    bool FDrawn = false, FInterrupted = false;
    std::chrono::steady_clock::time_point FStart, FLastDrawn;
};

}  // namespace norvane::cli
