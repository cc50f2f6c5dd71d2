// RIPEMD-256, the double-width RIPEMD-128; the default hash of the system.
#pragma once

#include "norvane/hash/md4_family.h"

namespace norvane {

class THash_RipeMD256 : public THashOf<THash_RipeMD256, TMD4FamilyHash> {
public:
    using THashOf::THashOf;

protected:
    const TChainingWords& InitialChaining() const override;
    void CompressBlock(const unsigned char* block) override;

private:
    friend THashOf;
    static const THashClass Descriptor;
};

}  // namespace norvane
