// The fast paths against the plain ones: the one-pass file command against
// the four manager runs, the output-feedback loops against the definition,
// and the batch key stream with its kept prefix against a fresh stream.
#include <gtest/gtest.h>

#include <random>

#include "norvane/app/session.h"
#include "norvane/cipher/blowfish.h"
#include "norvane/cipher/cipher_modes.h"
#include "norvane/cipher/idea.h"
#include "support/test_support.h"

namespace norvane {
namespace {

// The byte-wise output feedback as defined: register into the work block,
// encrypt, first byte out, shift the register.
std::string DefinitionStream(TCipher& cipher, std::size_t count) {
    std::string reg(reinterpret_cast<const char*>(cipher.InitVector()), 8), stream;
    for (std::size_t i = 0; i < count; ++i) {
        std::string work = reg;
        cipher.EncryptBlock(work.data());
        stream += work[0];
        reg = reg.substr(1) + work[0];
    }
    return stream;
}

TEST(FastPaths, OutputFeedbackLoopsMatchTheDefinition) {
    std::mt19937 random(11);
    for (const TCipherClass* c : {&TCipher_Blowfish::ClassDescriptor(), &TCipher_IDEA::ClassDescriptor()}) {
        TRef<TCipher> cipher(c->Create("a key", nullptr));
        cipher->SetMode(cmOFB);
        const std::string expected = DefinitionStream(*cipher, 3000);
        for (std::size_t length : {0u, 1u, 2u, 7u, 8u, 9u, 100u, 3000u}) {
            std::string data(length, '\0');
            cipher->Rewind();
            for (std::size_t at = 0; at < length;) {  // random splits
                const std::size_t n = std::min<std::size_t>(length - at, random() % 50);
                cipher->EncipherData(data.data() + at, data.data() + at, static_cast<std::int64_t>(n));
                at += n;
            }
            EXPECT_EQ(data, expected.substr(0, length)) << c->Name << " " << length;
        }
        // The work block holds the last block, as the mode loop leaves it.
        std::string last(reinterpret_cast<const char*>(cipher->FeedbackRegister()), 8);
        std::string reg(reinterpret_cast<const char*>(cipher->InitVector()), 8);
        std::uint64_t value = LoadBigEndian64(cipher->InitVector());
        std::string generated(3000, '\0');
        cipher->OutputFeedbackStream(value, reinterpret_cast<unsigned char*>(generated.data()), 3000);
        EXPECT_EQ(generated, expected) << c->Name;
        unsigned char end[8];
        StoreBigEndian64(end, value);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(end), 8), expected.substr(3000 - 8)) << c->Name;
    }
}

class FastFileCommand : public ::testing::Test {
protected:
    test::TempDir dir;
    static std::unique_ptr<TSession> KeyedSession(const std::string& password) {
        return std::make_unique<TSession>(password);
    }
    static std::array<TCipherManager*, 4> Order(TSession& session) { return session.CommandOrder(); }
};

TEST_F(FastFileCommand, EqualsTheFourManagerRunsForRandomFilesAndPasswords) {
    std::mt19937 random(12);
    std::vector<std::size_t> lengths = {0, 1, 65535, 65536, 65537, 69999, 70000};
    for (int i = 0; i < 8; ++i)
        lengths.push_back(random() % 70001);
    for (std::size_t length : lengths) {
        const std::string password = test::PatternBytes(random() % 20, static_cast<std::uint32_t>(length));
        auto app = KeyedSession(password);
        const std::string content = test::PatternBytes(length, static_cast<std::uint32_t>(length + 5));
        const std::string fast = dir.Path("fast"), plain = dir.Path("plain");
        test::WriteFile(fast, content);
        test::WriteFile(plain, content);
        auto order = Order(*app);
        TransformFileInPlace(fast, order, actEncipher);
        for (TCipherManager* manager : order)
            manager->EncipherFile(plain, plain);
        ASSERT_TRUE(test::ReadFile(fast) == test::ReadFile(plain)) << length;
    }
}

TEST_F(FastFileCommand, BatchKeyStreamKeepsItsPrefixCorrectly) {
    auto app = KeyedSession("batch");
    auto order = Order(*app);
    auto fresh = [&](std::size_t length) {
        std::string stream(length, '\0');
        auto once = TFileKeyStream::ForManagers(order);
        once->XorInto(reinterpret_cast<unsigned char*>(stream.data()), static_cast<std::int64_t>(length));
        return stream;
    };
    ASSERT_EQ(TFileKeyStream::ForManagers(order)->StreamCount(), 2u);  // three Blowfish streams: one remains
    const std::string expected = fresh(400000);
    auto kept = TFileKeyStream::ForManagers(order, 200000);
    // Passes shorter than, across and beyond the kept prefix, read in odd pieces.
    for (std::size_t length : {1000u, 150000u, 400000u, 200000u, 5u, 399999u, 250000u}) {
        kept->Restart();
        std::string stream(length, '\0');
        for (std::size_t at = 0; at < length;) {
            const std::size_t n = std::min<std::size_t>(length - at, 70001);
            kept->XorInto(reinterpret_cast<unsigned char*>(stream.data() + at), static_cast<std::int64_t>(n));
            at += n;
        }
        ASSERT_TRUE(stream == expected.substr(0, length)) << length;
    }
}

TEST_F(FastFileCommand, PlainPathRestoresToo) {
    // Managers in cmCFB: the key stream depends on the data, so the chunks go
    // through the ciphers one after the other; cancel restores all the same.
    auto app = KeyedSession("plain");
    auto order = Order(*app);
    for (TCipherManager* manager : order)
        manager->SetMode(cmCFB);
    ASSERT_EQ(TFileKeyStream::ForManagers(order), nullptr);
    const std::string content = test::PatternBytes(3 * kFileCommandChunk + 17);
    const std::string name = dir.Path("cfb");
    test::WriteFile(name, content);
    struct CancelAfterTwo : TFileCommandObserver {
        int chunks = 0;
        bool Progress(std::int64_t, std::int64_t) override { return ++chunks < 2; }
    } observer;
    EXPECT_EQ(TransformFileInPlace(name, order, actEncipher, &observer), TFileCommandResult::Cancelled);
    EXPECT_TRUE(test::ReadFile(name) == content);
    // Such a transformation is undone by the inverse in reverse order.
    TransformFileInPlace(name, order, actEncipher);
    EXPECT_FALSE(test::ReadFile(name) == content);
    std::vector<TCipherManager*> reversed(order.rbegin(), order.rend());
    TransformFileInPlace(name, reversed, actDecipher);
    EXPECT_TRUE(test::ReadFile(name) == content);
}

// The stream reads copies of the ciphers: keying a manager again, or giving
// it another class, never changes or frees what the stream reads. The stream
// refuses to go on with old keys; the session makes a new one.
TEST_F(FastFileCommand, KeyedAgainTheStreamRefusesAndTheSessionRebuilds) {
    TSession session("first");
    const std::string content = test::PatternBytes(100000, 3);
    auto encryptedBy = [&](TSession& s) {
        TMemoryStream source, destination;
        source.Write(content.data(), static_cast<std::int64_t>(content.size()));
        source.SetPosition(0);
        s.TransformStreams(source, destination, "memory", actEncipher);
        return std::string(reinterpret_cast<const char*>(destination.Memory()), content.size());
    };
    const std::string underFirst = encryptedBy(session);
    TFileKeyStream* stream = session.KeyStream();
    ASSERT_NE(stream, nullptr);
    for (TCipherManager* manager : session.CommandOrder())
        manager->SetKeyText("second");
    EXPECT_FALSE(stream->Current());
    EXPECT_THROW(stream->Restart(), EKeyStreamError);

    // Keyed alike from "second" by hand: equal to the four manager runs.
    const std::string underSecond = encryptedBy(session);
    EXPECT_NE(underSecond, underFirst);
    std::string plain = content;
    for (TCipherManager* manager : session.CommandOrder())
        manager->CipherObject().ProcessBuffer(plain.data(), static_cast<std::int64_t>(plain.size()), actEncipher);
    EXPECT_TRUE(underSecond == plain);

    // Another class frees the manager's cipher; the session follows.
    session.Form1().CipherManager1.SetAlgorithmClass(&TCipher_Blowfish::ClassDescriptor());
    session.Form1().CipherManager1.SetKeyText("second");
    ASSERT_EQ(session.KeyStream()->StreamCount(), 0u);  // four equal Blowfish streams cancel
    EXPECT_TRUE(encryptedBy(session) == content);
}

TEST_F(FastFileCommand, ReadingPastThePassIsAnError) {
    auto session = KeyedSession("pass");
    auto stream = TFileKeyStream::ForManagers(Order(*session));
    for (std::int64_t length : {10, 300000}) {
        stream->Restart(length);
        std::string data(static_cast<std::size_t>(length), '\0');
        stream->XorInto(reinterpret_cast<unsigned char*>(data.data()), length);
        unsigned char more = 0;
        EXPECT_THROW(stream->XorInto(&more, 1), EKeyStreamError) << length;
    }
}

}  // namespace
}  // namespace norvane
