// The message of a later start, and its way to the user-interface thread.
#include "app/desktop/instance_queue.h"

#include <chrono>

#include "app/desktop/application.h"
#include "app/desktop/user_interface.h"
#include "platform/instance_channel.h"

namespace norvane {
namespace {

constexpr const char* kEncrypt = "encrypt";
constexpr const char* kDecrypt = "decrypt";

}  // namespace

// A name holds no zero byte: each word ends with one.
std::string QueueMessage(const TQueuedFiles& files) {
    std::string message = files.action == actEncipher ? kEncrypt : kDecrypt;
    message += '\0';
    for (const std::string& name : files.names) {
        message += name;
        message += '\0';
    }
    return message;
}

std::optional<TQueuedFiles> ParseQueueMessage(const std::string& message) {
    std::vector<std::string> words;
    for (std::size_t at = 0; at < message.size();) {
        const std::size_t end = message.find('\0', at);
        if (end == std::string::npos) return std::nullopt;  // cut short
        words.push_back(message.substr(at, end - at));
        at = end + 1;
    }
    if (words.size() < 2 || (words[0] != kEncrypt && words[0] != kDecrypt)) return std::nullopt;
    TQueuedFiles files;
    files.action = words[0] == kEncrypt ? actEncipher : actDecipher;
    files.names.assign(words.begin() + 1, words.end());
    for (const std::string& name : files.names)
        if (name.empty()) return std::nullopt;
    return files;
}

// What the listener's thread and the calls it posts share.
struct TInstanceQueue::TShared {
    TShared(TUserInterface& userInterface, TNorvaneApplication& application) : ui(userInterface), app(application) {}
    TUserInterface& ui;
    TNorvaneApplication& app;
    std::mutex mutex;
    std::condition_variable changed;
    bool closing = false;

    // On the listener's thread: one message, answered by the application on
    // the user-interface thread, or refused once that takes too long. A call
    // still queued then finds its request withdrawn and takes nothing.
    bool Take(const std::string& message, const std::shared_ptr<TShared>& self) {
        std::optional<TQueuedFiles> files = ParseQueueMessage(message);
        if (!files) return false;
        struct TRequest {
            enum { Waiting, Taken, Refused, Withdrawn } state = Waiting;
        };
        auto request = std::make_shared<TRequest>();
        ui.Post([self, request, files = std::move(*files)] {
            {
                // Under the lock: the listener withdraws the request only while no answer is given.
                // Taking the files only queues them, and waits for nothing.
                const std::lock_guard lock(self->mutex);
                if (request->state != TRequest::Waiting) return;
                request->state =
                    self->app.TakeFiles(files.action, files.names) ? TRequest::Taken : TRequest::Refused;
            }
            self->changed.notify_all();
        });
        std::unique_lock lock(mutex);
        const bool answered = changed.wait_for(lock, std::chrono::milliseconds(kAnswerWithinMs), [&] {
            return closing || request->state != TRequest::Waiting;
        });
        if (!answered || request->state == TRequest::Waiting) {
            request->state = TRequest::Withdrawn;
            return false;
        }
        return request->state == TRequest::Taken;
    }
};

TInstanceQueue::TInstanceQueue(const std::string& program, TUserInterface& ui, TNorvaneApplication& app)
    : FShared(std::make_shared<TShared>(ui, app)) {
    FListener = std::make_unique<TInstanceListener>(
        program, [shared = FShared](const std::string& message) { return shared->Take(message, shared); });
}

TInstanceQueue::~TInstanceQueue() {
    {
        const std::lock_guard lock(FShared->mutex);
        FShared->closing = true;
    }
    FShared->changed.notify_all();
    FListener.reset();
}

bool TInstanceQueue::Listening() const {
    return FListener->Listening();
}

}  // namespace norvane
