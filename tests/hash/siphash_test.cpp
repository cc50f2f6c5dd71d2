// SipHash-2-4 against the 64 published values of its reference implementation
// (vectors.h of the authors' repository): key 00 01 .. 0f, message i bytes
// 00 01 .. i-1, for i = 0..63. The paper's appendix works through the 15-byte
// one: a129ca6149be45e5, written here little-endian.
// Then the value does not depend on how a message is split into pieces.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "norvane/hash/siphash.h"

namespace norvane {
namespace {

constexpr const char* kPublished[64] = {
    "310e0edd47db6f72", "fd67dc93c539f874", "5a4fa9d909806c0d", "2d7efbd796666785",
    "b7877127e09427cf", "8da699cd64557618", "cee3fe586e46c9cb", "37d1018bf50002ab",
    "6224939a79f5f593", "b0e4a90bdf82009e", "f3b9dd94c5bb5d7a", "a7ad6b22462fb3f4",
    "fbe50e86bc8f1e75", "903d84c02756ea14", "eef27a8e90ca23f7", "e545be4961ca29a1",
    "db9bc2577fcc2a3f", "9447be2cf5e99a69", "9cd38d96f0b3c14b", "bd6179a71dc96dbb",
    "98eea21af25cd6be", "c7673b2eb0cbf2d0", "883ea3e395675393", "c8ce5ccd8c030ca8",
    "94af49f6c650adb8", "eab8858ade92e1bc", "f315bb5bb835d817", "adcf6b0763612e2f",
    "a5c91da7acaa4dde", "716595876650a2a6", "28ef495c53a387ad", "42c341d8fa92d832",
    "ce7cf2722f512771", "e37859f94623f3a7", "381205bb1ab0e012", "ae97a10fd434e015",
    "b4a31508beff4d31", "81396229f0907902", "4d0cf49ee5d4dcca", "5c73336a76d8bf9a",
    "d0a704536ba93e0e", "925958fcd6420cad", "a915c29bc8067318", "952b79f3bc0aa6d4",
    "f21df2e41d4535f9", "87577519048f53a9", "10a56cf5dfcd9adb", "eb75095ccd986cd0",
    "51a9cb9ecba312e6", "96afadfc2ce666c7", "72fe52975a4364ee", "5a1645b276d592a1",
    "b274cb8ebf87870a", "6f9bb4203de7b381", "eaecb2a30b22a87f", "9924a43cc1315724",
    "bd838d3aafbf8db7", "0b1a2a3265d51aea", "135079a3231ce660", "932b2846e4d70666",
    "e1915f5cb1eca46c", "f325965ca16d629f", "575ff28e60381be5", "724506eb4c328a95",
};

std::array<unsigned char, kSipHashKeySize> ReferenceKey() {
    std::array<unsigned char, kSipHashKeySize> key;
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<unsigned char>(i);
    return key;
}

std::vector<unsigned char> ReferenceMessage(std::size_t length) {
    std::vector<unsigned char> message(length);
    for (std::size_t i = 0; i < length; ++i)
        message[i] = static_cast<unsigned char>(i);
    return message;
}

// The value's eight bytes, little-endian, as the published digests are written.
std::string DigestHex(std::uint64_t value) {
    std::string hex;
    char pair[3];
    for (int i = 0; i < 8; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>((value >> (8 * i)) & 0xff));
        hex += pair;
    }
    return hex;
}

TEST(SipHash, MatchesThePublishedValues) {
    const auto key = ReferenceKey();
    for (std::size_t length = 0; length < 64; ++length)
        EXPECT_EQ(DigestHex(TSipHash::Of(key, ReferenceMessage(length))), kPublished[length]) << length << " bytes";
}

// Every message of the table cut at every point (and into single bytes) gives
// the same value as in one piece: the word begun by one piece is finished by the next.
TEST(SipHash, AMessageInPiecesHasTheValueOfTheWhole) {
    const auto key = ReferenceKey();
    for (std::size_t length = 0; length < 64; ++length) {
        const std::vector<unsigned char> message = ReferenceMessage(length);
        for (std::size_t cut = 0; cut <= length; ++cut) {
            TSipHash hash(key);
            hash.Update(message.data(), cut);
            hash.Update(message.data() + cut, length - cut);
            EXPECT_EQ(DigestHex(hash.Finish()), kPublished[length]) << length << " bytes cut at " << cut;
        }
        TSipHash bytewise(key);
        for (unsigned char byte : message)
            bytewise.Update(&byte, 1);
        EXPECT_EQ(DigestHex(bytewise.Finish()), kPublished[length]) << length << " bytes one at a time";
    }
}

}  // namespace
}  // namespace norvane
