// The MD5 component: the RFC 1321 suite, files and streams, CopyDigest.
#include "norvane/hash/md5_component.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "norvane/core/string_format.h"
#include "norvane/platform/exceptions.h"
#include "support/test_support.h"

namespace norvane {
namespace {

// The tests compare digests as lower-case hex text, made from the 16 raw bytes that CopyDigest
// hands out. A component keeps its latest digest until the next successful run, so one object can
// serve many inputs in turn. Text, buffer, file and stream runs must all agree on the same bytes.
std::string LowerHexDigest(const TMD5Component& md5) {
    unsigned char digest[16];
    md5.CopyDigest(digest);
    return std::string(BytesToText(digest, 16, fcHexLower).view());
}

TEST(MD5Component, RFC1321Suite) {
    const auto vectors = test::LoadMessageVectors("vectors/THash_MD5.json");
    ASSERT_EQ(vectors.size(), 7u);
    TMD5Component md5;
    for (const auto& v : vectors) {
        md5.DigestOfText(v.message);
        EXPECT_EQ(LowerHexDigest(md5), v.digestHex) << v.message;
        md5.DigestOfBuffer(v.message.data(), static_cast<std::int64_t>(v.message.size()));
        EXPECT_EQ(LowerHexDigest(md5), v.digestHex) << v.message;
    }
}

TEST(MD5Component, FreshDigestIsZero) {
    TMD5Component md5;
    unsigned char digest[16];
    // With 0xEE in the buffer beforehand, the zeros can only come from CopyDigest.
    std::memset(digest, 0xEE, 16);
    md5.CopyDigest(digest);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(digest), 16), std::string(16, '\0'));
}

TEST(MD5Component, FilesAndStreams) {
    test::TempDir dir;
    const std::string name = dir.Path("message");
    const std::string content = test::PatternBytes(5000);
    test::WriteFile(name, content);
    TMD5Component fromFile, fromText;
    fromFile.DigestOfFile(name);
    fromText.DigestOfText(content);
    EXPECT_EQ(LowerHexDigest(fromFile), LowerHexDigest(fromText));

    // A missing file raises and keeps the old digest.
    try {
        fromFile.DigestOfFile(dir.Path("missing"));
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + dir.Path("missing"));
    }
    EXPECT_EQ(LowerHexDigest(fromFile), LowerHexDigest(fromText));

    // A stream at its end gives the digest of zero bytes.
    TMemoryStream stream;
    // Write leaves the position after the three bytes, and DigestOfStream starts at the current
    // position, so nothing is left to hash.
    stream.Write("abc", 3);
    fromFile.DigestOfStream(stream);
    EXPECT_EQ(LowerHexDigest(fromFile), "d41d8cd98f00b204e9800998ecf8427e");
    // From position 1 only "bc" remains.
    stream.SetPosition(1);
    fromFile.DigestOfStream(stream);
    fromText.DigestOfText("bc");
    EXPECT_EQ(LowerHexDigest(fromFile), LowerHexDigest(fromText));
}

TEST(MD5Component, DestructionZeroesTheDigest) {
    // The object lives in a local array, so its bytes can still be looked at after the destructor
    // has run.
    alignas(TMD5Component) unsigned char storage[sizeof(TMD5Component)];
    auto* md5 = new (storage) TMD5Component;
    md5->DigestOfText("abc");
    // The offset is taken while the object is alive, since DigestStorage may not be called after
    // destruction.
    const std::ptrdiff_t offset = md5->DigestStorage() - storage;
    // Without a nonzero digest here, the last check would prove nothing.
    ASSERT_NE(std::memcmp(storage + offset, std::string(16, '\0').data(), 16), 0);
    md5->~TMD5Component();
    EXPECT_EQ(std::memcmp(storage + offset, std::string(16, '\0').data(), 16), 0);
}

}  // namespace
}  // namespace norvane
