// The desktop program on Wayland: under weston's headless backend, a
// compositor with no keyboard and no pointer, it starts, shows both windows
// and ends cleanly when the system asks it to. The windows are seen in the
// program's own Wayland conversation (WAYLAND_DEBUG): each is given its title,
// configured by the compositor and given its picture. Skipped where weston or
// Qt's Wayland platform is not installed (scripts/packages.sh lists both).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QThread>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "gui/gui_support.h"
#include "support/process.h"
#include "support/test_support.h"
#include "support/programs.h"

namespace norvane {
namespace {

std::string FileText(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The objects of an interface named in the lines of a Wayland conversation
// that send `request` ("wl_surface", "attach" gives the surfaces given a picture).
std::set<std::string> ObjectsThatSent(const std::string& conversation, const std::string& interface,
                                      const std::string& request) {
    // Lines such as "-> xdg_toplevel@27.set_title(...)": the number is the object.
    std::set<std::string> objects;
    const std::string before = "-> " + interface + "@", after = "." + request + "(";
    for (std::size_t at = conversation.find(before); at != std::string::npos; at = conversation.find(before, at + 1)) {
        const std::size_t digits = at + before.size();
        std::size_t end = digits;
        while (end < conversation.size() && std::isdigit(static_cast<unsigned char>(conversation[end])))
            ++end;
        if (end > digits && conversation.compare(end, after.size(), after) == 0)
            objects.insert(conversation.substr(digits, end - digits));
    }
    return objects;
}

std::string Weston() {
    for (const char* folder : {"/usr/bin", "/usr/local/bin"}) {
        const std::string name = std::string(folder) + "/weston";
        if (std::filesystem::exists(name)) return name;
    }
    return "";
}

TEST(Wayland, UnderAHeadlessCompositorTheProgramStartsShowsBothWindowsAndEnds) {
    const std::string weston = Weston();
    if (weston.empty()) GTEST_SKIP() << "weston is not installed: no Wayland compositor to start the program under";
    const std::filesystem::path plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString();
    if (!std::filesystem::exists(plugins / "platforms" / "libqwayland-generic.so"))
        GTEST_SKIP() << "Qt's Wayland platform (qt6-wayland) is not installed";

    test::TempDir dir;
    const std::string runtime = dir.Path("runtime");
    std::filesystem::create_directory(runtime);
    ASSERT_EQ(::chmod(runtime.c_str(), 0700), 0);
    const std::string socket = "wayland-norvane-test";
    test::RunningProcess compositor({"/usr/bin/env", "XDG_RUNTIME_DIR=" + runtime, weston,
                                     "--backend=headless-backend.so", "--socket=" + socket, "--idle-time=0"},
                                    dir.Path("weston.log"));
    ASSERT_TRUE(test::WaitUntil([&] { return std::filesystem::exists(runtime + "/" + socket); }))
        << FileText(dir.Path("weston.log"));

    const std::string log = dir.Path("norvane.log");
    // Under the sanitizers the leak check at exit is left out: Qt's Wayland
    // platform leaves allocations of its own at exit, and its status would
    // hide the program's.
    test::RunningProcess program(
        {"/usr/bin/env", "-u", "DISPLAY", "XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY=" + socket,
         "QT_QPA_PLATFORM=wayland", "WAYLAND_DEBUG=client", "ASAN_OPTIONS=detect_leaks=0", test::kGuiPath},
        log);
    // Both windows titled, configured and drawn: two surfaces acknowledged
    // their configuration and were given a picture.
    const bool shown = test::WaitUntil([&] {
        const std::string conversation = FileText(log);
        return conversation.find("set_title(\"NORVANE\")") != std::string::npos &&
               conversation.find("set_title(\"Enter password\")") != std::string::npos &&
               ObjectsThatSent(conversation, "xdg_surface", "ack_configure").size() >= 2 &&
               ObjectsThatSent(conversation, "wl_surface", "attach").size() >= 2;
    });
    ASSERT_TRUE(program.Signal(SIGTERM));
    const int status = program.Wait();
    EXPECT_TRUE(shown) << FileText(log).substr(0, 4000);
    // Ended by the request, through its own handler: no crash.
    const std::string conversation = FileText(log);
    EXPECT_EQ(status, 128 + SIGTERM) << conversation.substr(conversation.size() -
                                                            std::min<std::size_t>(conversation.size(), 4000));
    compositor.Signal(SIGTERM);
    compositor.Wait();
}

}  // namespace
}  // namespace norvane
