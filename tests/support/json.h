// The reader of the test data files, every one of which is JSON: objects,
// arrays, strings, numbers (kept as their text), true, false and null.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace norvane::test {

struct JsonMember;

struct JsonValue {
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    Kind kind = Kind::Null;
    std::string text;  // a string's contents, a number's or a boolean's text
    std::vector<JsonValue> items;
    std::vector<JsonMember> members;  // in file order

    bool IsNull() const { return kind == Kind::Null; }
    // The member of an object; raises std::out_of_range when it is missing.
    const JsonValue& at(std::string_view name) const;
    // The member of an object, or null when it is missing.
    const JsonValue* Find(std::string_view name) const;
    // A string's contents; raises std::runtime_error for any other kind.
    const std::string& String() const;
};

// A member of an object: its name and its value.
struct JsonMember {
    std::string name;
    JsonValue value;
};

// Raises std::runtime_error, naming the offset, for text that is not JSON.
JsonValue ParseJson(std::string_view text);
// The file of that name under tests/data.
JsonValue LoadJson(const std::string& fileName);
// The items of the "cases" array of the file of that name under tests/data,
// the form of every vector file; raises for a file that cannot be read, is
// not JSON or holds no cases, so that no table test passes on no cases.
std::vector<JsonValue> LoadCases(const std::string& fileName);

}  // namespace norvane::test
