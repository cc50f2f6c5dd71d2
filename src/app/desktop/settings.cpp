// The desktop program's settings file and its one option.
#include "app/desktop/settings.h"

#include <algorithm>
#include <sstream>

#include "app/key_stream_budget.h"
#include "norvane/core/quoted_name.h"
#include "norvane/platform/file_stream.h"
#include "norvane/platform/file_system.h"
#include "platform/settings_folder.h"

namespace norvane {
namespace {

// More than any settings file holds: a larger file is not read at all.
constexpr std::int64_t kLargestSettingsFile = 64 * 1024;

// Strips blanks and tabs from both ends, and the "\r" that std::getline leaves on lines ending in
// "\r\n". The result is a view into the caller's text, so that text must outlive it. Text of
// nothing but these characters gives an empty view.
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A word of the file between single quotes, or quoted as QuotedName quotes a
// word that does not print.
std::string Quoted(std::string_view word) {
    const std::string quoted = QuotedName(std::string(word));
    return quoted == word ? "'" + quoted + "'" : quoted;
}

TBudgetSetting SizeOrProblem(std::string_view value, const std::string& where) {
    if (const auto bytes = ParseByteSize(value)) return {bytes, ""};
    return {std::nullopt, where + ": " + Quoted(value) + " is no size (a number of bytes, or with K, M or G after it)"};
}

}  // namespace

std::string DesktopSettingsFile() {
    const std::string folder = UserConfigurationFolder();
    // An empty name stands for "no settings file"; ReadBudgetSetting takes it as a setting that
    // was not given.
    return folder.empty() ? std::string() : JoinedName(JoinedName(folder, "norvane"), "norvane.conf");
}

TBudgetSetting ReadBudgetSetting(const std::string& fileName) {
    TBudgetSetting setting;
    if (fileName.empty()) return setting;
    const std::string shown = QuotedName(fileName);
    std::string contents;
    try {
        if (ExamineName(fileName).kind == TNameTarget::TKind::Nothing) return setting;
        TFileStream stream(fileName, TFileOpenMode::ReadShared);
        // One byte more than the most shows a larger file, whatever size it reports.
        contents.resize(static_cast<std::size_t>(kLargestSettingsFile + 1));
        std::size_t have = 0;
        while (have < contents.size()) {
            const std::int64_t n =
                stream.Read(contents.data() + have, static_cast<std::int64_t>(contents.size() - have));
            if (n <= 0) break;
            have += static_cast<std::size_t>(n);
        }
        contents.resize(have);
    } catch (const Exception& e) {
        return {std::nullopt, e.MessageWithReason()};
    }
    if (contents.size() > static_cast<std::size_t>(kLargestSettingsFile))
        return {std::nullopt, shown + " is larger than 64 KiB, more than any settings file holds; it was not read"};
    // Every line that is not understood is named: a setting misspelt is not
    // quietly left at its default.
    std::vector<std::string> problems;
    std::optional<std::int64_t> bytes;
    std::istringstream file(contents);
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        const std::string_view text = Trimmed(line);
        if (text.empty() || text.front() == '#') continue;
        const std::string where = shown + ", line " + std::to_string(number);
        const auto equals = text.find('=');
        const std::string_view name = Trimmed(text.substr(0, equals));
        if (name == kKeepKeyStreamName && equals == std::string_view::npos) {
            problems.push_back(where + ": " + kKeepKeyStreamName + " has no value");
        } else if (equals == std::string_view::npos) {
            problems.push_back(where + ": " + Quoted(text) + " is not a setting: a line is \"name = value\"");
        } else if (name != kKeepKeyStreamName) {
            problems.push_back(where + ": " + Quoted(name) + " is not a setting; the one setting is " +
                               kKeepKeyStreamName);
        } else if (const TBudgetSetting value = SizeOrProblem(Trimmed(text.substr(equals + 1)), where);
                   value.problem.empty()) {
            bytes = value.bytes;
        } else {
            problems.push_back(value.problem);
        }
    }
    if (problems.empty()) return {bytes, ""};
    std::string problem;
    for (const std::string& each : problems)
        problem += (problem.empty() ? "" : "\n") + each;
    return {std::nullopt, problem};
}

TBudgetSetting BudgetOption(const std::vector<std::string>& arguments) {
    const std::string option = std::string("--") + kKeepKeyStreamName;
    TBudgetSetting given;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == option) {
            if (i + 1 == arguments.size()) return {std::nullopt, option + " needs a SIZE"};
            // Stepping `i` consumes the value, so it is not examined as an option itself.
            given = SizeOrProblem(arguments[++i], option);
        } else if (argument.rfind(option + "=", 0) == 0) {
            given = SizeOrProblem(std::string_view(argument).substr(option.size() + 1), option);
        }
        if (!given.problem.empty()) return given;
    }
    return given;
}

std::string StartupProblemLines(const std::string& problem) {
    std::string lines;
    std::istringstream text(problem);
    for (std::string line; std::getline(text, line);)
        lines += "norvane: " + line + "\n";
    return lines;
}

std::int64_t DesktopKeyStreamBudget(std::optional<std::int64_t> option, std::string& problem) {
    problem.clear();
    if (option) return KeyStreamBudget(option);
    const TBudgetSetting setting = ReadBudgetSetting(DesktopSettingsFile());
    if (!setting.problem.empty()) {
        problem = setting.problem + "\nThe key stream is not kept.";
        return 0;
    }
    return KeyStreamBudget(setting.bytes);
}

}  // namespace norvane
