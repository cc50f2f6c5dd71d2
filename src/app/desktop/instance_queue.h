// Files sent by a later start of the desktop program (a second selection in a
// file manager) to the run that is under way: they join its batch of the same
// command instead of a second window asking for the password again. The
// message is the command and the files' whole names; the listener's thread
// hands it to the user-interface thread and waits for the application's
// answer, which the later start learns before it ends or opens its own window.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "norvane/app/file_command.h"

namespace norvane {

class TInstanceListener;
class TNorvaneApplication;
class TUserInterface;

struct TQueuedFiles {
    TProcessAction action = actEncipher;
    std::vector<std::string> names;
};

// The message for the files, and the files of a message (none for one that is not such a message).
std::string QueueMessage(const TQueuedFiles& files);
std::optional<TQueuedFiles> ParseQueueMessage(const std::string& message);

class TInstanceQueue {
public:
    // How long the listener waits for the user-interface thread to answer
    // before it says no, so that a later start never waits on a window that
    // does not turn its event loop (it then opens a window of its own).
    static constexpr int kAnswerWithinMs = 30000;

    // Listens for the later starts of `program` while it lives.
    TInstanceQueue(const std::string& program, TUserInterface& ui, TNorvaneApplication& app);
    ~TInstanceQueue();
    TInstanceQueue(const TInstanceQueue&) = delete;
    TInstanceQueue& operator=(const TInstanceQueue&) = delete;

    bool Listening() const;

private:
    struct TShared;
    std::shared_ptr<TShared> FShared;
    std::unique_ptr<TInstanceListener> FListener;
};

}  // namespace norvane
