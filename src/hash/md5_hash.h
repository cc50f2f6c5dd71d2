// MD5 (RFC 1321) as a hash class of the 64-byte-block family, for the
// registries, the command line and the password dialog's MD5 component.
#pragma once

#include "hash/md4_family.h"

namespace norvane {

class THash_MD5 : public THash_MD4 {
public:
    using THash_MD4::THash_MD4;
    static const THashClass& ClassDescriptor();
    const THashClass& Class() const override { return ClassDescriptor(); }
    void Start() override;

protected:
    void CompressBlock(const unsigned char* block) override;
};

}  // namespace norvane
