// The cipher and hash managers: classes by name and layout entry, keys,
// modes, texts, file runs and their progress callback, hash manager removal.
#include <gtest/gtest.h>

#include "app/window_layouts.h"
#include "norvane/cipher/blowfish.h"
#include "norvane/cipher/idea.h"
#include "norvane/hash/ripemd256.h"
#include "norvane/hash/sapphire.h"
#include "norvane/hash/snefru.h"
#include "norvane/managers/cipher_manager.h"
#include "norvane/managers/hash_manager.h"
#include "support/test_support.h"

namespace norvane {
namespace {

// A cipher manager holds a cipher class and passes its mode and key on to a cipher object of that
// class; a hash manager holds a hash class in a similar way. The tests set both up directly and
// through layouts, whose entries are applied to components found by name. A name that matches
// nothing leads to the default class, so many expected values rely on the global defaults being
// the standard ones. File runs use the global ProgressCallback, which must be empty again after
// success and failure alike.
TEST(Managers, NamesAndDescriptions) {
    TCipherManager cipher;
    EXPECT_EQ(cipher.Algorithm(), "Blowfish");
    EXPECT_EQ(cipher.Description(), "448bit Key");
    cipher.SetAlgorithm("IDEA");
    EXPECT_EQ(cipher.Algorithm(), "IDEA");
    EXPECT_EQ(cipher.Description(), "free for non-commercial, 128bit Key");
    cipher.SetAlgorithm("TCipher_3TDES");  // names nothing: the default
    EXPECT_EQ(&cipher.AlgorithmClass(), &DefaultCipherClass());

    THashManager hash;
    EXPECT_EQ(&hash.AlgorithmClass(), &DefaultHashClass());
    EXPECT_EQ(hash.Description(), "Hash, 256bit Digestsize");
    hash.SetAlgorithm("Snefru");
    EXPECT_EQ(hash.Algorithm(), "Snefru-256");
    EXPECT_EQ(hash.Description(), "Hash, 256bit Digestsize");
    hash.SetAlgorithm("Sapphire II-320");
    EXPECT_EQ(hash.Description(), "Hash, 320bit Digestsize");
    hash.SetAlgorithm("nothing");
    EXPECT_EQ(&hash.AlgorithmClass(), &DefaultHashClass());
}

// Layout entries are matched more strictly than names given to SetAlgorithm: only the full class
// name in its exact letter case counts. "IDEA" and "Snefru-256" work there, but here they lead to
// the default class.
TEST(Managers, LayoutEntriesMatchFullClassNamesCaseSensitively) {
    struct Case {
        const char* entry;
        const char* algorithm;
    };
    const Case cipherCases[] = {
        {"TCipher_IDEA", "IDEA"},      {"tcipher_idea", "Blowfish"},   {"IDEA", "Blowfish"},
        {"TCipher_3TDES", "Blowfish"}, {"TCipher_NewDES", "Blowfish"}, {"TCipher_Rijndael", "Blowfish"},
    };
    for (const Case& c : cipherCases) {
        TCipherManager manager;
        manager.ReadExtraEntry("Cipher", c.entry);
        EXPECT_EQ(manager.Algorithm(), c.algorithm) << c.entry;
    }
    const Case hashCases[] = {
        {"THash_Snefru", "Snefru-256"},
        {"thash_snefru", "Ripe Message Digest 256"},
        {"THash_Sapphire320", "Sapphire II-320"},
        {"Snefru-256", "Ripe Message Digest 256"},
    };
    for (const Case& c : hashCases) {
        THashManager manager;
        manager.ReadExtraEntry("Hash", c.entry);
        EXPECT_EQ(manager.Algorithm(), c.algorithm) << c.entry;
    }
}

TEST(Managers, MainWindowLayoutRunsIdeaAndThreeTimesBlowfish) {
    TComponent window;
    LoadLayout(window, MainWindowLayout());
    const char* expected[] = {"TCipher_IDEA", "TCipher_Blowfish", "TCipher_Blowfish", "TCipher_Blowfish"};
    for (int i = 0; i < 4; ++i) {
        auto* manager = dynamic_cast<TCipherManager*>(window.FindComponent("CipherManager" + std::to_string(i + 1)));
        // The cast gives null both for a missing component and for one of another type, and the
        // assertion stops before the pointer is used.
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->Mode(), cmOFB);
        EXPECT_STREQ(manager->CipherObject().ClassName(), expected[i]);
        // The mode must have reached the cipher object, not just the manager that was loaded.
        EXPECT_EQ(manager->CipherObject().Mode(), cmOFB);
    }
}

TEST(Managers, SavedLayoutWritesWhatIsSet) {
    TComponent window;
    LoadLayout(window, MainWindowLayout());
    // Each call saves the whole window afresh, so every check sees the state at that moment. A
    // name that is not found gives an empty layout.
    auto savedAs = [&](const std::string& name) {
        for (const TComponentLayout& component : SaveLayout(window))
            if (component.name == name) return component;
        return TComponentLayout{};
    };
    EXPECT_EQ(savedAs("CipherManager1").extraEntries, (std::vector<TLayoutEntry>{{"Cipher", "TCipher_IDEA"}}));
    EXPECT_TRUE(savedAs("CipherManager2").extraEntries.empty());  // the name matched nothing: the class stays unset
    EXPECT_EQ(savedAs("CipherManager2").properties, (std::vector<TLayoutEntry>{{"Mode", "cmOFB"}}));
    auto* unresolved = dynamic_cast<TCipherManager*>(window.FindComponent("CipherManager2"));
    // The call matters for its effect: asking for the class settles the unset one on the default,
    // so the next save writes TCipher_Blowfish.
    unresolved->AlgorithmClass();
    unresolved->SetMode(cmCBC);
    EXPECT_EQ(savedAs("CipherManager2").extraEntries, (std::vector<TLayoutEntry>{{"Cipher", "TCipher_Blowfish"}}));
    EXPECT_TRUE(savedAs("CipherManager2").properties.empty());  // cmCBC is left out
}

TEST(Managers, LayoutSetsTheHashManagerByName) {
    TComponent window;
    // The HashManager property holds the name of another component in the layout, "Hashes", which
    // loading turns into a pointer to it.
    LoadLayout(window, {{"Hashes", "THashManager", {}, {{"Hash", "THash_Sapphire128"}}},
                        {"Cipher", "TCipherManager", {{"Mode", "cmCFB"}, {"HashManager", "Hashes"}}, {}}});
    auto* cipher = dynamic_cast<TCipherManager*>(window.FindComponent("Cipher"));
    EXPECT_EQ(cipher->HashManager(), window.FindComponent("Hashes"));
    EXPECT_EQ(cipher->Mode(), cmCFB);
    // An unknown class name or property name raises and is not skipped, unlike an unknown cipher
    // or hash name.
    EXPECT_THROW(LoadLayout(window, {{"X", "TNoSuchClass", {}, {}}}), Exception);
    EXPECT_THROW(LoadLayout(window, {{"Y", "TCipherManager", {{"Colour", "red"}}, {}}}), Exception);
}

TEST(Managers, KeysSurviveTheSameClassAndModeChanges) {
    TCipherManager manager;
    manager.SetMode(cmOFB);
    manager.SetKeyText("password");
    // The result is copied into a string of its own, so later runs cannot change what they are
    // compared with.
    const std::string ofb((manager.EncipherText("some text")).view());
    manager.SetAlgorithmClass(&TCipher_Blowfish::ClassDescriptor());  // the class it holds: key kept
    EXPECT_EQ(manager.EncipherText("some text"), ofb);
    manager.SetMode(cmCBC);  // key kept, the next run in the new mode
    const std::string cbc((manager.EncipherText("some text")).view());
    EXPECT_NE(cbc, ofb);
    EXPECT_EQ(manager.CipherObject().Mode(), cmCBC);
    manager.SetAlgorithmClass(&TCipher_IDEA::ClassDescriptor());  // another class: key lost
    // The key goes with the cipher object that held it. After a change of class, SetKeyText has to
    // be called again before any text can be enciphered.
    EXPECT_THROW(manager.EncipherText("some text"), ECipherException);
    EXPECT_EQ(manager.EncipherText(""), "");  // no run for the empty text
}

TEST(Managers, SameKeyTextGivesSameTextsWhateverRanBetween) {
    TCipherManager manager;
    manager.SetMode(cmOFB);
    manager.SetKeyText("k");
    const std::string first((manager.EncipherText("abc")).view());
    manager.EncipherText("something longer in between");
    manager.SetKeyText("other");
    manager.EncipherText("xyz");
    manager.SetKeyText("k");
    // Setting the key text again must bring back the same starting state, whatever other keys and
    // texts were used meanwhile.
    EXPECT_EQ(manager.EncipherText("abc"), first);
    // No key is set before this run, so the run itself has to start the feedback over. If it went
    // on from the previous one, OFB would use later key stream bytes and give another text.
    EXPECT_EQ(manager.EncipherText("abc"), first);
}

TEST(Managers, FileRunsSetAndAlwaysEmptyTheProgressCallback) {
    test::TempDir dir;
    const std::string name = dir.Path("file");
    test::WriteFile(name, test::PatternBytes(5000));
    TObject receiver;
    std::vector<std::int64_t> seen;
    TCipherManager manager;
    manager.SetMode(cmOFB);
    // The callback records only the current position. It refers to the vector, which is declared
    // before the manager and so outlives it.
    manager.SetOnProgress(
        TProgressEvent(&receiver, [&](TObject*, std::int64_t current, std::int64_t) { seen.push_back(current); }));

    // The run fails before any progress is reported, as the recorded positions below show. The
    // callback must be empty after this path too.
    EXPECT_THROW(manager.EncipherFile(name, name), ECipherException);  // no key yet
    EXPECT_FALSE(ProgressCallback);
    manager.SetKeyText("k");
    // Source and target are the same file, so it is enciphered in place.
    manager.EncipherFile(name, name);
    EXPECT_FALSE(ProgressCallback);
    // The 5000 bytes are reported as 0 at the start, 4096, then 4096 + 904 = 5000, and a closing 0
    // after the end.
    EXPECT_EQ(seen, (std::vector<std::int64_t>{0, 4096, 5000, 0}));
    EXPECT_THROW(manager.DecipherFile(dir.Path("missing"), dir.Path("missing")), EFOpenError);
    EXPECT_FALSE(ProgressCallback);
    // The key is still set, so deciphering in place restores the bytes. This also shows that the
    // failed runs left the file as it was.
    manager.DecipherFile(name, name);
    EXPECT_EQ(test::ReadFile(name), test::PatternBytes(5000));
}

TEST(Managers, DestroyedHashManagerIsForgotten) {
    TCipherManager cipher;
    auto* hash = new THashManager;
    hash->SetAlgorithmClass(&THash_Sapphire128::ClassDescriptor());
    // The cipher manager does not own the hash manager: the test deletes it below, and the pointer
    // held here must then become null.
    cipher.SetHashManager(hash);
    cipher.SetKeyText("x");
    // The key's hash class comes from the hash manager when the key text is set.
    EXPECT_EQ(&cipher.CipherObject().KeyHashClass(), &THash_Sapphire128::ClassDescriptor());
    delete hash;
    EXPECT_EQ(cipher.HashManager(), nullptr);
    cipher.SetKeyText("y");  // keeps the cipher's current hash class
    EXPECT_EQ(&cipher.CipherObject().KeyHashClass(), &THash_Sapphire128::ClassDescriptor());
}

TEST(Components, OwnerDestroysWhatItOwns) {
    auto* owner = new TComponent;
    // The owner given here deletes the child, so the test must not delete it itself.
    auto* child = new TCipherManager(owner);
    child->SetName("child");
    // The weak reference tells whether the child still exists without touching it after deletion.
    TWeakRef<TObject> weak(child);
    EXPECT_EQ(owner->FindComponent("child"), child);
    delete owner;
    EXPECT_EQ(weak.Get(), nullptr);
}

}  // namespace
}  // namespace norvane
