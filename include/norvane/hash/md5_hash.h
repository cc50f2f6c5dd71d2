// MD5 (RFC 1321) as a hash class of the 64-byte-block family, for the
// registries, the command line and the password dialog's MD5 component.
#pragma once

#include "norvane/hash/md4_family.h"

namespace norvane {

class THash_MD5 : public THashOf<THash_MD5, TMD4FamilyHash> {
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
