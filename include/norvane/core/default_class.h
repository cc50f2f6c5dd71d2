// The default class of one kind of algorithm (hash or cipher): set at
// start-up where the registries are filled, so that no base names a leaf.
#pragma once

#include "norvane/platform/exceptions.h"

namespace norvane {

template <class AlgorithmClass>
class TDefaultClass {
public:
    // Raises Exception while none is set.
    static const AlgorithmClass& Get() {
        if (FClass == nullptr) throw Exception("No default algorithm class: the algorithms are not registered.");
        return *FClass;
    }
    static void Set(const AlgorithmClass& algorithmClass) { FClass = &algorithmClass; }

private:
    static inline const AlgorithmClass* FClass = nullptr;
};

}  // namespace norvane
