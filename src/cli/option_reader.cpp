// The words of a command line read against lists of option entries.
#include "cli/option_reader.h"

#include "norvane/core/quoted_name.h"

namespace norvane::cli {
namespace {

std::string Dashed(const TOptionEntry& option) {
    return std::string("--") + option.longName;
}

}  // namespace

bool LooksLikeOption(const std::string& word) {
    return word.size() > 1 && word[0] == '-';
}

std::string QuotedWord(const std::string& word) {
    const std::string quoted = QuotedName(word);
    return quoted == word ? "'" + word + "'" : quoted;
}

void TOptionReader::Read(const std::vector<std::string>& words, std::size_t at, std::size_t end) {
    while (at < end) {
        const std::string& word = words[at++];
        if (!LooksLikeOption(word)) {
            if (!FTakesOperands) throw TOptionError("unexpected argument " + QuotedWord(word));
            FOperands.push_back(word);
        } else if (word[1] == '-') {
            ReadLong(word, words, at, end);
        } else {
            ReadCluster(word, words, at, end);
        }
    }
}

void TOptionReader::CheckTogether(const std::vector<TOptionEntry>& list,
                                  const std::vector<TExclusivePair>& exclusive) const {
    for (const TOptionEntry& option : list)
        if (option.required && !FGiven.count(&option))
            throw TOptionError(Dashed(option) + " " + option.valueName + " is required");
    for (const auto& [first, second] : exclusive)
        if (FGiven.count(&list[first]) && FGiven.count(&list[second]))
            throw TOptionError(Dashed(list[first]) + " and " + Dashed(list[second]) + " cannot be given together");
}

TOptionValues TOptionReader::Values(const std::vector<TOptionEntry>& list) const {
    TOptionValues values(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        if (const auto given = FGiven.find(&list[i]); given != FGiven.end()) values[i] = given->second;
    return values;
}

const TOptionEntry* TOptionReader::Long(const std::string& name) const {
    for (const auto* list : FLists)
        for (const TOptionEntry& option : *list)
            if (name == option.longName) return &option;
    return nullptr;
}

const TOptionEntry* TOptionReader::Short(char letter) const {
    for (const auto* list : FLists)
        for (const TOptionEntry& option : *list)
            if (option.shortName != 0 && letter == option.shortName) return &option;
    return nullptr;
}

void TOptionReader::ReadLong(const std::string& word, const std::vector<std::string>& words, std::size_t& at,
                             std::size_t end) {
    const std::size_t equals = word.find('=');
    const TOptionEntry* option = Long(word.substr(2, equals == std::string::npos ? equals : equals - 2));
    if (!option) throw TOptionError("unknown option " + QuotedWord(word));
    if (option->value == TValueKind::Flag) {
        if (equals != std::string::npos) throw TOptionError(Dashed(*option) + " takes no value");
        Flag(*option);
        return;
    }
    if (equals != std::string::npos)
        Value(*option, word.substr(equals + 1));
    else
        Value(*option, NextWord(*option, words, at, end));
}

// "-qf", "-pFILE", "-p FILE": letters are flags until one takes a value,
// which is the rest of the word or else the next word.
void TOptionReader::ReadCluster(const std::string& word, const std::vector<std::string>& words, std::size_t& at,
                                std::size_t end) {
    for (std::size_t i = 1; i < word.size(); ++i) {
        const TOptionEntry* option = Short(word[i]);
        if (!option) throw TOptionError("unknown option " + QuotedWord(std::string("-") + word[i]));
        if (option->value == TValueKind::Flag) {
            Flag(*option);
            continue;
        }
        Value(*option, i + 1 < word.size() ? word.substr(i + 1) : NextWord(*option, words, at, end));
        return;
    }
}

std::string TOptionReader::NextWord(const TOptionEntry& option, const std::vector<std::string>& words, std::size_t& at,
                                    std::size_t end) const {
    if (at == end) throw TOptionError(Dashed(option) + " needs a value (" + option.valueName + ")");
    return words[at++];
}

void TOptionReader::Flag(const TOptionEntry& option) {
    FGiven.emplace(&option, "");
}

void TOptionReader::Value(const TOptionEntry& option, const std::string& value) {
    if (FGiven.count(&option)) throw TOptionError(Dashed(option) + " is given more than once");
    if (const std::string wrong = CheckValue(option.value, value); !wrong.empty())
        throw TOptionError(Dashed(option) + ": " + wrong);
    FGiven.emplace(&option, value);
}

}  // namespace norvane::cli
