// What the desktop program is told before its windows open: the budget of
// the kept key stream, from its command line (--keep-key-stream SIZE) or else
// from its settings file in the user's configuration folder, else the
// default. Shared by the desktop program's front ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace norvane {

// The option and the setting that name the budget.
inline constexpr const char* kKeepKeyStreamName = "keep-key-stream";

// The settings file: "<configuration folder>/norvane/norvane.conf", or "" when
// the system names no configuration folder. Lines "name = value"; blank lines
// and lines starting with "#" are skipped. A name it does not know, a line
// without "=" and a file larger than 64 KiB are problems.
std::string DesktopSettingsFile();

// The settings file as the help names it for the user, whatever the folder
// is called on this machine.
#ifdef _WIN32
inline constexpr const char* kSettingsFileShown = "%APPDATA%\\norvane\\norvane.conf";
#else
inline constexpr const char* kSettingsFileShown = "~/.config/norvane/norvane.conf";
#endif

// A budget as read, or why it could not be read.
struct TBudgetSetting {
    std::optional<std::int64_t> bytes;  // none: not given
    std::string problem;                // a sentence; "" when there is none
};

// The keep-key-stream setting of the settings file `fileName`; none when the
// file does not exist. A value that is no size is a problem, and so is every
// other line that is not understood: each is named with its line number, one
// a line, and then no setting of the file is taken.
TBudgetSetting ReadBudgetSetting(const std::string& fileName);

// The --keep-key-stream SIZE (or --keep-key-stream=SIZE) of the command line
// (the arguments after the program's name); every other argument is left alone.
TBudgetSetting BudgetOption(const std::vector<std::string>& arguments);

// A problem of the settings file as the program says it on a terminal or a
// console: each of its lines after "norvane: ", each line ended.
std::string StartupProblemLines(const std::string& problem);

// The desktop program's budget: the option's size, else the setting, else
// the default, never more than the default. A problem in the settings file
// keeps nothing (0) and is told through `problem`.
std::int64_t DesktopKeyStreamBudget(std::optional<std::int64_t> option, std::string& problem);

}  // namespace norvane
