// The desktop program's settings file and its one option.
#include "norvane/app/desktop/settings.h"

#include <algorithm>
#include <sstream>

#include "norvane/app/key_stream_budget.h"
#include "norvane/platform/file_stream.h"
#include "norvane/platform/file_system.h"
#include "norvane/platform/settings_folder.h"

namespace norvane {
namespace {

// More than any settings file holds: the rest of a larger file is not read.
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

TBudgetSetting SizeOrProblem(std::string_view value, const std::string& where) {
    if (const auto bytes = ParseByteSize(value)) return {bytes, ""};
    return {std::nullopt,
            where + ": '" + std::string(value) + "' is no size (a number of bytes, or with K, M or G after it)"};
}

}  // namespace

std::string DesktopSettingsFile() {
    const std::string folder = UserConfigurationFolder();
    // An empty name stands for "no settings file"; ReadBudgetSetting takes it as a setting that
    // was not given.
    return folder.empty() ? std::string() : JoinedName(JoinedName(folder, "norvane"), "norvane.conf");
}

// The last keep-key-stream line wins, but the first one without a readable size ends the reading
// with its problem, even if a good line follows.
TBudgetSetting ReadBudgetSetting(const std::string& fileName) {
    TBudgetSetting setting;
    if (fileName.empty()) return setting;
    std::string contents;
    try {
        if (ExamineName(fileName).kind == TNameTarget::TKind::Nothing) return setting;
        TFileStream stream(fileName, TFileOpenMode::ReadShared);
        contents.resize(static_cast<std::size_t>(std::min<std::int64_t>(stream.Size(), kLargestSettingsFile)));
        // The second resize drops the bytes that the read did not deliver, so no padding zeros are
        // parsed as text.
        contents.resize(
            static_cast<std::size_t>(stream.Read(contents.data(), static_cast<std::int64_t>(contents.size()))));
    } catch (const Exception& e) {
        return {std::nullopt, e.MessageWithReason()};
    }
    std::istringstream file(contents);
    std::string line;
    // Skipped lines count too, so that the number in a message is the line's place in the file.
    for (int number = 1; std::getline(file, line); ++number) {
        const std::string_view text = Trimmed(line);
        if (text.empty() || text.front() == '#') continue;
        const auto equals = text.find('=');
        // Without "=", `equals` is npos and the whole line is the name: a bare keep-key-stream
        // gets past here and is reported below, while other names are skipped unchecked.
        if (Trimmed(text.substr(0, equals)) != kKeepKeyStreamName) continue;
        const std::string where = fileName + ", line " + std::to_string(number);
        if (equals == std::string_view::npos)
            return {std::nullopt, where + ": " + kKeepKeyStreamName + " has no value"};
        setting = SizeOrProblem(Trimmed(text.substr(equals + 1)), where);
        if (!setting.problem.empty()) return setting;
    }
    return setting;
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

// An option given on the command line settles the matter before the settings file is read, so a
// problem in the file cannot get in its way.
std::int64_t DesktopKeyStreamBudget(std::optional<std::int64_t> option, std::string& problem) {
    problem.clear();
    if (option) return KeyStreamBudget(option);
    const TBudgetSetting setting = ReadBudgetSetting(DesktopSettingsFile());
    if (!setting.problem.empty()) {
        problem = setting.problem + "; the key stream is not kept.";
        return 0;
    }
    return KeyStreamBudget(setting.bytes);
}

}  // namespace norvane
