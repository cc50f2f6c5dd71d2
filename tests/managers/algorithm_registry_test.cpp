// The algorithm registries: start-up contents, names, lookups and registration.
#include "norvane/managers/algorithm_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <stdexcept>

#include "norvane/cipher/blowfish.h"
#include "norvane/cipher/idea.h"
#include "norvane/hash/ripemd256.h"
#include "norvane/hash/sapphire.h"
#include "norvane/hash/snefru.h"
#include "support/registered_classes.h"
#include "support/test_support.h"

namespace norvane {
namespace {

// Class descriptors are compared by address, so these pointers serve as the expected results of
// the lookups. Some tests read the global registries as they were filled at start-up, while others
// fill a local registry of their own. The default classes are global state too: the test that
// changes them ends with RegisterStandardAlgorithms, which sets the standard ones again.
const THashClass* const kSnefru = &THash_Snefru::ClassDescriptor();
const THashClass* const kSapphire320 = &THash_Sapphire320::ClassDescriptor();
const THashClass* const kRipe = &THash_RipeMD256::ClassDescriptor();
const TCipherClass* const kIdea = &TCipher_IDEA::ClassDescriptor();
const TCipherClass* const kBlowfish = &TCipher_Blowfish::ClassDescriptor();

TEST(AlgorithmRegistry, StartUpContentsInTableOrder) {
    std::vector<std::string> hashes, ciphers;
    for (const auto& entry : HashRegistry().Entries())
        hashes.push_back(entry.text);
    for (const auto& entry : CipherRegistry().Entries())
        ciphers.push_back(entry.text);
    // An entry's text is "name=description". Comparing whole vectors checks the order as well as
    // the contents, so a newly registered algorithm has to be added here at its place.
    EXPECT_EQ(hashes, (std::vector<std::string>{"Message Digest 5=Hash", "Ripe Message Digest 256=Hash",
                                                "Sapphire II-128=Hash", "Sapphire II-160=Hash", "Sapphire II-192=Hash",
                                                "Sapphire II-224=Hash", "Sapphire II-256=Hash", "Sapphire II-288=Hash",
                                                "Sapphire II-320=Hash", "Snefru-256=Hash"}));
    // Blowfish has no description, yet its entry keeps the equals sign.
    EXPECT_EQ(ciphers, (std::vector<std::string>{"Blowfish=", "IDEA=free for non-commercial"}));
}

// The registry-driven tests read tests/data/vectors/<class name>.json: one file
// per registered class, for a file that names no class would never be read.
TEST(AlgorithmRegistry, OneVectorFilePerRegisteredClass) {
    std::set<std::string> names;
    for (const THashClass* c : test::RegisteredHashClasses())
        names.insert(c->Name);
    for (const TCipherClass* c : test::RegisteredCipherClasses())
        names.insert(c->Name);
    ASSERT_FALSE(names.empty());
    std::size_t files = 0;
    for (const auto& file : std::filesystem::directory_iterator(test::DataPath("vectors"))) {
        EXPECT_EQ(names.count(file.path().stem().string()), 1u) << file.path() << " names no registered class";
        EXPECT_EQ(file.path().extension(), ".json") << file.path();
        ++files;
    }
    EXPECT_EQ(files, names.size());
}

// A vector file that is not there fails the test that reads it: no table
// test passes on no cases.
TEST(AlgorithmRegistry, AMissingVectorFileFails) {
    EXPECT_THROW(test::LoadMessageVectors(test::ClassVectorFile("THash_Missing")), std::runtime_error);
    EXPECT_THROW(test::LoadBlockVectors(test::ClassVectorFile("TCipher_Missing")), std::runtime_error);
    EXPECT_THROW(test::LoadStringObjects("missing.json"), std::runtime_error);
}

TEST(AlgorithmRegistry, FindAlgorithm) {
    struct HashCase {
        const char* text;
        const THashClass* found;
    };
    // A class is found by its display name, its full class name or the class name without its
    // prefix, in any letter case: "Sapphire II-320", "THash_Sapphire320" and "SAPPHIRE320" all
    // give the same class. The whole text must match, so "X_Y_Snefru" finds nothing although it
    // ends in a valid short name.
    const HashCase hashCases[] = {
        {"Sapphire II-320", kSapphire320},
        {"THash_Sapphire320", kSapphire320},
        {"Sapphire320", kSapphire320},
        {"SAPPHIRE320", kSapphire320},
        {"Ripe Message Digest 256", kRipe},
        {"THash_Snefru", kSnefru},
        {"Snefru", kSnefru},
        {"snefru", kSnefru},
        {"Snefru-256", kSnefru},
        {"THash_MD4", nullptr},
        {"", nullptr},
        {"X_Y_Snefru", nullptr},
    };
    for (const HashCase& c : hashCases)
        EXPECT_EQ(HashRegistry().FindAlgorithm(c.text), c.found) << c.text;

    struct CipherCase {
        const char* text;
        const TCipherClass* found;
    };
    // An unknown name gives null here, not the default class; falling back to the default is left
    // to the managers.
    const CipherCase cipherCases[] = {
        {"TCipher_3TDES", nullptr},
        {"3TDES", nullptr},
        {"TCipher_NewDES", nullptr},
        {"TCipher_Rijndael", nullptr},
        {"TCipher_IDEA", kIdea},
        {"IDEA", kIdea},
        {"idea", kIdea},
        {"Blowfish", kBlowfish},
    };
    for (const CipherCase& c : cipherCases)
        EXPECT_EQ(CipherRegistry().FindAlgorithm(c.text), c.found) << c.text;
}

TEST(AlgorithmRegistry, AlgorithmNames) {
    EXPECT_EQ(CipherRegistry().AlgorithmName(kIdea), "IDEA");
    EXPECT_EQ(CipherRegistry().AlgorithmName(kBlowfish), "Blowfish");
    EXPECT_EQ(HashRegistry().AlgorithmName(kSapphire320), "Sapphire II-320");
    EXPECT_EQ(HashRegistry().AlgorithmName(kSnefru), "Snefru-256");
    EXPECT_EQ(HashRegistry().AlgorithmName(&THash::BaseClass()), "THash");  // unregistered: display name
    // A null class has the empty name and does not raise.
    EXPECT_EQ(HashRegistry().AlgorithmName(nullptr), "");
}

// A default that nothing has set raises instead of naming a class.
TEST(AlgorithmRegistry, ADefaultClassRaisesUntilSet) {
    // A type local to this test gives TDefaultClass an instantiation of its own, which no start-up
    // code can have set.
    struct TUnsetClass {
        int id;
    };
    EXPECT_THROW(TDefaultClass<TUnsetClass>::Get(), Exception);
    // Get returns this very object and not a copy, so it is static to outlive the test.
    static const TUnsetClass one{1};
    TDefaultClass<TUnsetClass>::Set(one);
    EXPECT_EQ(&TDefaultClass<TUnsetClass>::Get(), &one);
}

// The defaults are set where the registries are filled: RIPEMD-256 and Blowfish.
TEST(AlgorithmRegistry, StartUpRegistrationSetsTheDefaultClasses) {
    // Both defaults are first moved away from the standard ones; otherwise the checks at the end
    // would pass even if registration set nothing.
    SetDefaultHashClass(*kSnefru);
    SetDefaultCipherClass(*kIdea);
    EXPECT_EQ(&DefaultHashClass(), kSnefru);
    EXPECT_EQ(&DefaultCipherClass(), kIdea);
    RegisterStandardAlgorithms();
    EXPECT_EQ(&DefaultHashClass(), kRipe);
    EXPECT_EQ(&DefaultCipherClass(), kBlowfish);
}

TEST(AlgorithmRegistry, RegistrationReplacesInPlaceAndDerivesBlankNames) {
    TCipherRegistry registry;
    // A null class is refused and adds no entry, which the count of two below confirms.
    EXPECT_FALSE(registry.RegisterAlgorithm(nullptr, "x"));
    // A name of blanks only counts as no name, so it is derived from the class name:
    // TCipher_Blowfish gives "Blowfish".
    EXPECT_TRUE(registry.RegisterAlgorithm(kBlowfish, " \t "));
    EXPECT_TRUE(registry.RegisterAlgorithm(kIdea, "", "d"));
    // Registering a class again replaces its entry where it stands: Blowfish stays at index 0
    // ahead of IDEA, with the name trimmed to "Fish" and the new description.
    EXPECT_TRUE(registry.RegisterAlgorithm(kBlowfish, "  Fish\r\n", "new"));
    ASSERT_EQ(registry.Entries().size(), 2u);
    EXPECT_EQ(registry.Entries()[0].text, "Fish=new");
    EXPECT_EQ(registry.Entries()[1].text, "IDEA=d");

    THashRegistry hashes;
    hashes.RegisterAlgorithm(kSnefru, "");
    // The derived name comes from the class name THash_Snefru, so it is "Snefru" and not the
    // "Snefru-256" of the start-up table.
    EXPECT_EQ(hashes.Entries()[0].text, "Snefru=");
}

TEST(AlgorithmRegistry, FindIgnoresWindows1252LetterCase) {
    THashRegistry registry;
    registry.RegisterAlgorithm(kSnefru, "\xC4rger-\x8A");  // "Ärger-Š"
    // The letter pairs are C4/E4 and 8A/9A. The second pair lies 0x10 apart, not 0x20 as in ASCII,
    // so flipping the ASCII case bit would not match it.
    EXPECT_EQ(registry.FindAlgorithm("\xE4RGER-\x9A"), kSnefru);
    // Only letter case is ignored; an accented letter never equals its plain one.
    EXPECT_EQ(registry.FindAlgorithm("Arger-S"), nullptr);
}

}  // namespace
}  // namespace norvane
