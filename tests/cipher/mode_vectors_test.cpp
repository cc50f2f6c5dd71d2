// The eight modes of every registered cipher against known answers computed
// by an independent implementation (tests/data/modes.json): each case once
// enciphered and once deciphered, in place and between two buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

#include "support/json.h"
#include "support/registered_classes.h"
#include "support/test_support.h"

namespace norvane {
namespace {

struct ModeCase {
    std::string cipherName, modeName;
    std::string key;
    std::optional<std::string> vector;  // none: the register starts at E(FF..FF)
    std::string initialRegister, data, enciphered, registerAfter;
};

void PrintTo(const ModeCase& c, std::ostream* out) {
    *out << c.cipherName << " " << c.modeName << ", " << c.data.size() << " bytes, "
         << (c.vector ? "given vector" : "no vector");
}

const std::pair<const char*, TCipherMode> kModeNames[] = {
    {"cmCTS", cmCTS}, {"cmCBC", cmCBC},       {"cmCFB", cmCFB},       {"cmOFB", cmOFB},
    {"cmECB", cmECB}, {"cmCTSMAC", cmCTSMAC}, {"cmCBCMAC", cmCBCMAC}, {"cmCFBMAC", cmCFBMAC},
};

std::optional<TCipherMode> ModeNamed(const std::string& name) {
    for (const auto& [text, mode] : kModeNames)
        if (name == text) return mode;
    return std::nullopt;
}

std::vector<ModeCase> LoadModeCases() {
    std::vector<ModeCase> cases;
    for (const test::JsonValue& c : test::LoadCases("modes.json")) {
        const test::JsonValue& vector = c.at("vector");
        cases.push_back({c.at("cipher").String(), c.at("mode").String(), test::HexToBytes(c.at("key").String()),
                         vector.IsNull() ? std::nullopt : std::optional(test::HexToBytes(vector.String())),
                         test::HexToBytes(c.at("initial_register").String()), test::HexToBytes(c.at("data").String()),
                         test::HexToBytes(c.at("enciphered").String()),
                         test::HexToBytes(c.at("register_after").String())});
    }
    return cases;
}

const std::vector<ModeCase>& ModeCases() {
    static const std::vector<ModeCase> cases = LoadModeCases();
    return cases;
}

const TCipherClass* RegisteredCipherNamed(const std::string& name) {
    for (const TCipherClass* c : test::RegisteredCipherClasses())
        if (name == c->Name) return c;
    return nullptr;
}

std::string Hex(const unsigned char* bytes, std::int32_t count) {
    return test::BytesToHex(std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count)));
}

class ModeVector : public ::testing::TestWithParam<ModeCase> {
protected:
    // A fresh instance in the case's mode, keyed by Init with its key and vector.
    TRef<TCipher> Keyed() {
        const ModeCase& c = GetParam();
        const TCipherClass* cipherClass = RegisteredCipherNamed(c.cipherName);
        const std::optional<TCipherMode> mode = ModeNamed(c.modeName);
        if (cipherClass == nullptr) ADD_FAILURE() << c.cipherName << " is not a registered cipher";
        if (!mode) ADD_FAILURE() << c.modeName << " is not a mode";
        if (cipherClass == nullptr || !mode) return TRef<TCipher>();
        TRef<TCipher> cipher(cipherClass->Create("", nullptr));
        cipher->SetMode(*mode);
        cipher->Init(c.key.data(), static_cast<std::int64_t>(c.key.size()), c.vector ? c.vector->data() : nullptr);
        return cipher;
    }
    bool Mac() const { return IsMacMode(ModeNamed(GetParam().modeName).value_or(cmCTS)); }
};

// "TCipher_IDEA_cmCFB_12_bytes_given_vector"
std::string CaseName(const ::testing::TestParamInfo<ModeCase>& info) {
    const ModeCase& c = info.param;
    return c.cipherName + "_" + c.modeName + "_" + std::to_string(c.data.size()) + "_bytes_" +
           (c.vector ? "given_vector" : "no_vector");
}

INSTANTIATE_TEST_SUITE_P(Cases, ModeVector, ::testing::ValuesIn(ModeCases()), CaseName);

using DataOperation = void (TCipher::*)(const void*, void*, std::int64_t);

// Runs EncipherData or DecipherData over `input`, in place or into a separate
// buffer that holds `preset` before the call; gives what the destination holds.
std::string Apply(TCipher& cipher, DataOperation operation, const std::string& input, bool inPlace,
                  const std::string& preset) {
    std::string source = input, separate = preset;
    std::string& destination = inPlace ? source : separate;
    (cipher.*operation)(source.data(), destination.data(), static_cast<std::int64_t>(input.size()));
    if (!inPlace) {
        EXPECT_EQ(source, input) << "the source is only read";
    }
    return destination;
}

std::string RegisterHex(const TCipher& cipher) {
    return Hex(cipher.FeedbackRegister(), cipher.BlockSize());
}

// The MAC modes never write the destination: a separate one keeps its preset,
// here a copy of the data.
TEST_P(ModeVector, EnciphersToTheKnownAnswer) {
    const ModeCase& c = GetParam();
    for (bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "in place" : "between two buffers");
        TRef<TCipher> cipher = Keyed();
        ASSERT_TRUE(cipher);
        EXPECT_EQ(Hex(cipher->InitVector(), cipher->BlockSize()), test::BytesToHex(c.initialRegister));
        EXPECT_EQ(RegisterHex(*cipher), test::BytesToHex(c.initialRegister));
        EXPECT_EQ(test::BytesToHex(Apply(*cipher, &TCipher::EncipherData, c.data, inPlace, c.data)),
                  test::BytesToHex(c.enciphered));
        EXPECT_EQ(RegisterHex(*cipher), test::BytesToHex(c.registerAfter));
    }
}

// Deciphering gives the data back and leaves the register where enciphering
// left it; in the MAC modes it computes the same MAC.
TEST_P(ModeVector, DeciphersBackFromTheKnownAnswer) {
    const ModeCase& c = GetParam();
    const std::string preset(c.data.size(), '\x5A');
    for (bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "in place" : "between two buffers");
        TRef<TCipher> cipher = Keyed();
        ASSERT_TRUE(cipher);
        const std::string expected = !Mac() ? c.data : inPlace ? c.enciphered : preset;
        EXPECT_EQ(test::BytesToHex(Apply(*cipher, &TCipher::DecipherData, c.enciphered, inPlace, preset)),
                  test::BytesToHex(expected));
        EXPECT_EQ(RegisterHex(*cipher), test::BytesToHex(c.registerAfter));
    }
}

TEST(ModeVectors, TheFileIsReadWhole) {
    EXPECT_EQ(ModeCases().size(), 180u);
    const auto given =
        std::count_if(ModeCases().begin(), ModeCases().end(), [](const ModeCase& c) { return c.vector; });
    EXPECT_EQ(given, 90);  // half the cases give a vector, half take E(FF..FF)
}

class RegisteredCipherModes : public test::RegisteredClassTest<TCipherClass> {};

INSTANTIATE_TEST_SUITE_P(Registry, RegisteredCipherModes, ::testing::ValuesIn(test::RegisteredCipherClasses()),
                         test::ClassNameOfParam());

// A cipher registered without known answers of its modes fails here.
TEST_P(RegisteredCipherModes, EveryModeHasKnownAnswers) {
    std::set<std::pair<std::string, bool>> covered;
    for (const ModeCase& c : ModeCases())
        if (c.cipherName == Class().Name) covered.insert({c.modeName, c.vector.has_value()});
    for (const auto& [name, mode] : kModeNames)
        for (bool givenVector : {false, true})
            EXPECT_EQ(covered.count({name, givenVector}), 1u)
                << name << (givenVector ? " with" : " without") << " a given vector";
}

}  // namespace
}  // namespace norvane
