// A reader of command-line options over a list of entries, and the typed
// options it fills: each program (or each command of one) declares its
// options as a struct and a list of entries that name its fields; the list
// also gives the help and the completions. Nothing here knows the commands.
//
// The reader is its own, not getopt_long (which glibc and MinGW both have):
// getopt_long takes any unambiguous prefix of a long option (--pass for
// --password-file), which no flag can turn off, so that a script's typo or
// an option added later changes what an old command line means; it also
// reorders the words, keeps its state in globals and words its errors
// itself. Here a long option is matched whole, a value may follow "=" or
// come as the next word whatever it looks like ("--password-fd -1"), and
// short flags may be grouped ("-qf", "-pFILE"). The caller keeps the words
// after "--" apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "cli/value_kinds.h"
#include "app/key_stream_budget.h"

namespace norvane::cli {

// One option as the reader, the help and the completions see it.
struct TOptionEntry {
    char shortName = 0;     // 0 for none
    const char* longName;   // without the dashes
    TValueKind value;       // TValueKind::Flag for none
    const char* valueName;  // "PATH", "N" ...
    const char* help;
    bool required = false;
};

// Where an option's value goes in a struct of options: a flag, a text, a
// number (a descriptor or a format code, as the option's kind says) or a size.
template <class TOptions>
using TOptionField = std::variant<bool TOptions::*, std::optional<std::string> TOptions::*,
                                  std::optional<std::int32_t> TOptions::*, std::optional<std::int64_t> TOptions::*>;

// An option of TOptions: the entry and the field its value goes to.
template <class TOptions>
struct TOption {
    char shortName = 0;
    const char* longName;
    TOptionField<TOptions> field;
    TValueKind value;
    const char* valueName;
    const char* help;
    bool required = false;

    TOptionEntry Entry() const { return {shortName, longName, value, valueName, help, required}; }
};

// Two options of TOptions that cannot be given together, named by their fields.
template <class TOptions>
using TExclusion = std::pair<TOptionField<TOptions>, TOptionField<TOptions>>;

// The same two, by their places in a list of entries.
using TExclusivePair = std::pair<std::size_t, std::size_t>;

// The values read for a list of entries, by place: none for an option not
// given, "" for a flag given.
using TOptionValues = std::vector<std::optional<std::string>>;

// A command line that does not fit the options; the message says why in
// the words of the program's usage errors.
class TOptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The options of one struct TOptions: the entries, the pairs that exclude
// each other, and the values read stored in their fields.
template <class TOptions>
class TOptionList {
public:
    TOptionList(std::vector<TOption<TOptions>> options = {}, const std::vector<TExclusion<TOptions>>& exclusive = {})
        : FOptions(std::move(options)) {
        for (const TOption<TOptions>& option : FOptions)
            FEntries.push_back(option.Entry());
        for (const auto& [first, second] : exclusive)
            if (const auto a = Place(first), b = Place(second); a && b) FExclusive.emplace_back(*a, *b);
    }

    const std::vector<TOptionEntry>& Entries() const { return FEntries; }
    // Of the pairs given, those whose options are both in the list.
    const std::vector<TExclusivePair>& Exclusive() const { return FExclusive; }

    // The values (each checked by CheckValue when read) in their fields.
    TOptions Stored(const TOptionValues& values) const {
        TOptions options{};
        for (std::size_t i = 0; i < FOptions.size() && i < values.size(); ++i)
            if (values[i]) Store(options, FOptions[i], *values[i]);
        return options;
    }

private:
    std::optional<std::size_t> Place(const TOptionField<TOptions>& field) const {
        for (std::size_t i = 0; i < FOptions.size(); ++i)
            if (FOptions[i].field == field) return i;
        return std::nullopt;
    }

    static void Store(TOptions& options, const TOption<TOptions>& option, const std::string& value) {
        std::visit(
            [&](auto field) {
                using T = std::remove_reference_t<decltype(options.*field)>;
                // No field of a type larger than TOptions can exist: no code for one.
                if constexpr (sizeof(T) > sizeof(TOptions))
                    return;
                else if constexpr (std::is_same_v<T, bool>)
                    options.*field = true;
                else if constexpr (std::is_same_v<T, std::optional<std::string>>)
                    options.*field = value;
                else if constexpr (std::is_same_v<T, std::optional<std::int64_t>>)
                    options.*field = ParseByteSize(value);
                else
                    options.*field = option.value == TValueKind::Format ? FormatCode(value) : std::stoi(value);
            },
            option.field);
    }

    std::vector<TOption<TOptions>> FOptions;
    std::vector<TOptionEntry> FEntries;
    std::vector<TExclusivePair> FExclusive;
};

// Reads words against lists of entries: each option by its long name whole
// or its letter, its value checked by its kind; the other words are
// operands. Every mistake raises TOptionError.
class TOptionReader {
public:
    // `lists`: the options a word may name, looked up in order; without
    // `takesOperands` a word that names none is a mistake.
    TOptionReader(std::vector<const std::vector<TOptionEntry>*> lists, bool takesOperands)
        : FLists(std::move(lists)), FTakesOperands(takesOperands) {}

    // Takes the words [at, end); a value may take the word after its option.
    void Read(const std::vector<std::string>& words, std::size_t at, std::size_t end);

    // The required options of `list` are given, and no two that `exclusive` pairs.
    void CheckTogether(const std::vector<TOptionEntry>& list, const std::vector<TExclusivePair>& exclusive) const;

    // What was read for the entries of `list`, one of the lists read against.
    TOptionValues Values(const std::vector<TOptionEntry>& list) const;
    const std::vector<std::string>& Operands() const { return FOperands; }

private:
    const TOptionEntry* Long(const std::string& name) const;
    const TOptionEntry* Short(char letter) const;
    void ReadLong(const std::string& word, const std::vector<std::string>& words, std::size_t& at, std::size_t end);
    void ReadCluster(const std::string& word, const std::vector<std::string>& words, std::size_t& at, std::size_t end);
    std::string NextWord(const TOptionEntry& option, const std::vector<std::string>& words, std::size_t& at,
                         std::size_t end) const;
    void Flag(const TOptionEntry& option);
    void Value(const TOptionEntry& option, const std::string& value);

    std::vector<const std::vector<TOptionEntry>*> FLists;
    bool FTakesOperands;
    std::map<const TOptionEntry*, std::string> FGiven;
    std::vector<std::string> FOperands;
};

// A word of the command line in a message: between single quotes, or quoted
// as the shell would read it when a character of it does not print.
std::string QuotedWord(const std::string& word);

// Whether a word names options (or is the "--" mark): a dash followed by something.
bool LooksLikeOption(const std::string& word);

}  // namespace norvane::cli
