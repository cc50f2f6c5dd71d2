// POSIX instance slots: a lock file per slot in the user's runtime folder
// ($XDG_RUNTIME_DIR, private to the user), held with flock, which the system
// lets go when the process ends. Without that folder there are no slots: a
// folder that others can write in (/tmp) would let them take the slots.
#include "platform/instance_slot.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/runtime_folder.h"

namespace norvane {

TInstanceSlot::TInstanceSlot(const std::string& program, int count) {
    const std::string folder = PrivateRuntimeFolder();
    if (folder.empty()) return;
    for (int number = 0; number < count; ++number) {
        const std::string name = folder + "/" + program + ".instance-" + std::to_string(number) + ".lock";
        const int handle = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (handle < 0) return;
        if (::flock(handle, LOCK_EX | LOCK_NB) == 0) {
            FHandle = handle;
            FNumber = number;
            return;
        }
        ::close(handle);
    }
}

TInstanceSlot::~TInstanceSlot() {
    if (FHandle >= 0) ::close(FHandle);
}

}  // namespace norvane
