// The registered algorithm classes as test parameters, named by class name,
// and the vector file each class must have under tests/data/vectors/.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "norvane/cipher/cipher.h"
#include "norvane/hash/hash.h"

namespace norvane::test {

// The classes of HashRegistry() and CipherRegistry() in registry order.
std::vector<const THashClass*> RegisteredHashClasses();
std::vector<const TCipherClass*> RegisteredCipherClasses();

// "vectors/<class name>.json", relative to tests/data.
std::string ClassVectorFile(const char* className);

// The fixture of a suite run once per registered class of one kind.
template <class AlgorithmClass>
class RegisteredClassTest : public ::testing::TestWithParam<const AlgorithmClass*> {
protected:
    const AlgorithmClass& Class() const { return *this->GetParam(); }
};

// Test names from the parameter's class name: TCipher_IDEA, THash_Snefru.
struct ClassNameOfParam {
    template <class AlgorithmClass>
    std::string operator()(const ::testing::TestParamInfo<const AlgorithmClass*>& info) const {
        return info.param->Name;
    }
};

}  // namespace norvane::test

namespace norvane {

// Parameters print as their class names, not as addresses.
inline void PrintTo(const THashClass* c, std::ostream* out) {
    *out << (c ? c->Name : "no class");
}
inline void PrintTo(const TCipherClass* c, std::ostream* out) {
    *out << (c ? c->Name : "no class");
}

}  // namespace norvane
