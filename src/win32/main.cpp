// The program entry on Windows: answers --version and --help and refuses a
// command line it does not take, before any window; otherwise registers the
// algorithms, reads the budget of the kept key stream (option, else setting),
// creates both windows and runs the message loop. Its only argument is a file
// to open ("Open with"), opened once the password is confirmed.
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop/application.h"
#include "app/desktop/command_line.h"
#include "app/desktop/instance_queue.h"
#include "app/desktop/settings.h"
#include "norvane/app/startup.h"
#include "app/desktop/geometry.h"
#include "platform/instance_slot.h"
#include "norvane/version.h"
#include "platform/instance_channel.h"
#include "platform/windows/system.h"
#include "win32/boxes.h"
#include "win32/event_loop.h"
#include "win32/main_window.h"
#include "win32/text.h"

namespace {

using namespace norvane;

// The command line as UTF-8 arguments.
std::vector<std::string> Arguments() {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(windows::Narrow(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

// Text for whoever started the program, on its standard stream or the
// console it was started from; false when it has neither.
bool ToConsole(DWORD stream, const std::string& text) {
    HANDLE handle = ::GetStdHandle(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        if (::AttachConsole(ATTACH_PARENT_PROCESS)) handle = ::GetStdHandle(stream);
    }
    DWORD written = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           ::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The same, in a box when there is neither.
void Tell(DWORD stream, const std::string& text, bool error) {
    if (ToConsole(stream, text)) return;
    if (error)
        win32::ShowErrorBox(nullptr, text);
    else
        win32::ShowMessageBox(nullptr, text);
}

// The user's profile folder, ending in its separator; where the file dialogs start.
std::string ProfileFolder() {
    std::string folder;
    PWSTR path = nullptr;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &path))) folder = windows::Narrow(path);
    ::CoTaskMemFree(path);
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const std::vector<std::string> arguments = Arguments();
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    const TCommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    if (!line.answer.empty()) {
        Tell(STD_OUTPUT_HANDLE, line.answer, false);
        return 0;
    }
    if (!line.error.empty()) {
        Tell(STD_ERROR_HANDLE,
             "norvane: " + line.error + "\n" + kCommandLineUsage + "Try 'norvane --help' for more information.\n",
             true);
        return 2;
    }
    // Named relative to where the program started, which the file dialogs do not know.
    std::vector<std::string> names;
    for (const std::string& name : line.files)
        names.push_back(windows::Narrow(std::filesystem::absolute(win32::Wide(name)).wstring()));
    // Files for a command join the batch of the same command that a run has
    // under way (or waits to start for its password), when one takes them:
    // Explorer starts the program once for each selection.
    const std::optional<TProcessAction> command = CommandOfVerb(line.verb);
    if (command && SendToRunningInstance(NORVANE_APP_ID, QueueMessage({*command, names}))) return 0;
    std::string settingProblem;
    const std::int64_t budget = DesktopKeyStreamBudget(line.keepKeyStream, settingProblem);

    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
    RegisterStartup();
    // Held while the program runs: a second run opens its window beside this one's.
    const TInstanceSlot slot(NORVANE_APP_ID, kCascadeSlots);
    win32::TForm1 form1(ProfileFolder(), slot.Number());
    form1.Application().Session().KeepKeyStream(budget);
    if (!line.file.empty())
        form1.Application().SetFileToOpen(names.front());
    else
        form1.Application().SetFilesToRun(command, std::move(names));
    const TInstanceQueue queue(NORVANE_APP_ID, form1, form1.Application());
    // Said on the console the program was started from; without one (started
    // from the Start menu or Explorer) in a box when the window shows.
    if (!settingProblem.empty() && !ToConsole(STD_ERROR_HANDLE, StartupProblemLines(settingProblem)))
        form1.Application().SetStartupProblem(settingProblem);
    form1.Start();
    return win32::TEventLoop::Run();
}
