// A FIFO, a dangling link, a folder, a socket and a device, made for a test.
#include "support/special_files.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace norvane::test {

int BoundSocket(const std::string& path, bool listening) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return -1;
    path.copy(address.sun_path, path.size());
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (socket < 0) return -1;
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        (listening && ::listen(socket, 1) != 0)) {
        ::close(socket);
        return -1;
    }
    return socket;
}

std::vector<std::string> MakeSpecialFiles(const TempDir& dir) {
    std::vector<std::string> names = {dir.Path("fifo"), dir.Path("dangling"), dir.Path("folder"), dir.Path("socket")};
    const bool made[] = {
        ::mkfifo(names[0].c_str(), 0600) == 0,
        ::symlink(dir.Path("nowhere").c_str(), names[1].c_str()) == 0,
        ::mkdir(names[2].c_str(), 0700) == 0,
        // The socket's file outlives its descriptor.
        [&] {
            const int socket = BoundSocket(names[3]);
            return socket >= 0 && ::close(socket) == 0;
        }(),
    };
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!made[i]) ADD_FAILURE() << "cannot make " << names[i];
    if (::mknod(dir.Path("device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) names.push_back(dir.Path("device"));
    return names;
}

}  // namespace norvane::test
