// A recursive-descent JSON reader for the test data files.
#include "support/json.h"

#include <stdexcept>

#include "support/test_support.h"

namespace norvane::test {
namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : FText(text) {}

    JsonValue Document() {
        JsonValue value = Value();
        SkipBlanks();
        // Blanks may follow the value, but "1 2" fails here at offset 2.
        if (FAt != FText.size()) Fail("text after the value");
        return value;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(FAt));
    }

    void SkipBlanks() {
        while (FAt < FText.size() &&
               (FText[FAt] == ' ' || FText[FAt] == '\t' || FText[FAt] == '\n' || FText[FAt] == '\r'))
            ++FAt;
    }

    bool Take(char c) {
        SkipBlanks();
        // Blanks are skipped even when the character does not match, which is harmless between
        // tokens but would not be inside a string.
        if (FAt < FText.size() && FText[FAt] == c) return ++FAt, true;
        return false;
    }

    void Expect(char c) {
        if (!Take(c)) Fail(std::string("'") + c + "' expected");
    }

    JsonValue Value() {
        SkipBlanks();
        if (FAt >= FText.size()) Fail("value expected");
        JsonValue value;
        const char c = FText[FAt];
        if (c == '{') {
            value.kind = JsonValue::Kind::Object;
            ++FAt;
            if (Take('}')) return value;
            do {
                SkipBlanks();
                std::string name = StringBody();
                Expect(':');
                value.members.push_back({std::move(name), Value()});
            } while (Take(','));
            Expect('}');
        } else if (c == '[') {
            value.kind = JsonValue::Kind::Array;
            ++FAt;
            if (Take(']')) return value;
            do
                value.items.push_back(Value());
            while (Take(','));
            Expect(']');
        } else if (c == '"') {
            value.kind = JsonValue::Kind::String;
            value.text = StringBody();
        } else if (Word("null")) {
            value.kind = JsonValue::Kind::Null;
        } else if (Word("true") || Word("false")) {
            value.kind = JsonValue::Kind::Boolean;
            value.text = FLastWord;
        } else {
            const std::size_t start = FAt;
            while (FAt < FText.size() && std::string_view("+-0123456789.eE").find(FText[FAt]) != std::string_view::npos)
                ++FAt;
            if (FAt == start) Fail("value expected");
            value.kind = JsonValue::Kind::Number;
            value.text = std::string(FText.substr(start, FAt - start));
        }
        return value;
    }

    bool Word(std::string_view word) {
        // substr shortens itself near the end of the text, so a cut-off word just fails to match
        // and FAt stays put for the next attempt.
        if (FText.substr(FAt, word.size()) != word) return false;
        FAt += word.size();
        FLastWord = word;
        return true;
    }

    // A string from its opening quote; escapes decoded, \u as UTF-8.
    std::string StringBody() {
        if (FAt >= FText.size() || FText[FAt] != '"') Fail("string expected");
        std::string out;
        // The loop's own ++FAt steps over the last character handled, so the escape branches must
        // leave FAt on the end of their escape, not after it.
        for (++FAt; FAt < FText.size() && FText[FAt] != '"'; ++FAt) {
            if (FText[FAt] != '\\') {
                out += FText[FAt];
                continue;
            }
            // A backslash as the last character leaves the loop and is reported below as an
            // unterminated string.
            if (++FAt >= FText.size()) break;
            static constexpr std::string_view kEscaped = "\"\\/bfnrt", kMeaning = "\"\\/\b\f\n\r\t";
            // The two texts run in parallel: 'n' is at index 5 in the first, and index 5 of the
            // second is the line feed.
            if (const auto i = kEscaped.find(FText[FAt]); i != std::string_view::npos) {
                out += kMeaning[i];
            } else if (FText[FAt] == 'u' && FAt + 4 < FText.size()) {
                const unsigned code =
                    static_cast<unsigned>(std::stoul(std::string(FText.substr(FAt + 1, 4)), nullptr, 16));
                FAt += 4;
                if (code < 0x80) {
                    out += static_cast<char>(code);
                } else if (code < 0x800) {
                    out += static_cast<char>(0xC0 | code >> 6);
                    out += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    out += static_cast<char>(0xE0 | code >> 12);
                    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                }
            } else {
                Fail("unknown escape");
            }
        }
        if (FAt >= FText.size()) Fail("unterminated string");
        ++FAt;
        return out;
    }

    std::string_view FText;
    std::size_t FAt = 0;
    std::string_view FLastWord;
};

}  // namespace

const JsonValue& JsonValue::at(std::string_view name) const {
    // The first of several equal names wins. A value that is not an object has no members, so it
    // ends in the same exception.
    for (const auto& [key, value] : members)
        if (key == name) return value;
    throw std::out_of_range("JSON: no member \"" + std::string(name) + "\"");
}

const JsonValue* JsonValue::Find(std::string_view name) const {
    for (const auto& [key, value] : members)
        if (key == name) return &value;
    return nullptr;
}

const std::string& JsonValue::String() const {
    // Numbers and booleans keep their characters in text as well, so without this check the number
    // 12 would pass for the string "12".
    if (kind != Kind::String) throw std::runtime_error("JSON: a string expected");
    return text;
}

JsonValue ParseJson(std::string_view text) {
    return Reader(text).Document();
}

JsonValue LoadJson(const std::string& fileName) {
    return ParseJson(ReadDataFile(fileName));
}

std::vector<JsonValue> LoadCases(const std::string& fileName) {
    JsonValue file = LoadJson(fileName);
    const JsonValue* cases = file.Find("cases");
    if (!cases || cases->kind != JsonValue::Kind::Array) throw std::runtime_error("no \"cases\" in tests/data/" + fileName);
    if (cases->items.empty()) throw std::runtime_error("no cases in tests/data/" + fileName);
    return cases->items;
}

}  // namespace norvane::test
