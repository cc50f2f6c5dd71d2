// A channel from a later start of a program to the run of it that is under
// way, for the same user only: the later start sends one message and learns
// whether the run took it. The run that listens is the one that began
// listening first; a run that ends stops listening. One implementation per
// platform (posix/: a socket in the user's private runtime folder, the
// peer's user checked; windows/: a named pipe that only the user can open).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace norvane {

class TInstanceListener {
public:
    // Listens for `program`'s later starts unless another run listens
    // already or the system offers no private place. `take` runs on the
    // listener's own thread, once per message, and gives whether the message
    // was taken; the sender learns that answer.
    TInstanceListener(const std::string& program, std::function<bool(const std::string& message)> take);
    // Stops listening; a `take` under way ends first.
    ~TInstanceListener();
    TInstanceListener(const TInstanceListener&) = delete;
    TInstanceListener& operator=(const TInstanceListener&) = delete;

    bool Listening() const;

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

// Sends `message` to the run of `program` that listens; true once that run
// took it, false when none listens, it is not the user's, or it did not take it.
bool SendToRunningInstance(const std::string& program, const std::string& message);

}  // namespace norvane
