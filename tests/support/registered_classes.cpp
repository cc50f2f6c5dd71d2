// The registries as the start-up registration filled them (the test entry
// registers before the parameters are generated).
#include "support/registered_classes.h"

#include "norvane/managers/algorithm_registry.h"

namespace norvane::test {
namespace {

template <class Registry>
auto ClassesOf(const Registry& registry) {
    std::vector<decltype(registry.Entries().front().algorithmClass)> classes;
    for (const auto& entry : registry.Entries())
        classes.push_back(entry.algorithmClass);
    return classes;
}

}  // namespace

std::vector<const THashClass*> RegisteredHashClasses() {
    return ClassesOf(HashRegistry());
}

std::vector<const TCipherClass*> RegisteredCipherClasses() {
    return ClassesOf(CipherRegistry());
}

std::string ClassVectorFile(const char* className) {
    return std::string("vectors/") + className + ".json";
}

}  // namespace norvane::test
