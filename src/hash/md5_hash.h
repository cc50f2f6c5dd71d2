// MD5 as a hash class of the 64-byte-block family, for the registries and
// the command line; the password dialog's MD5 component computes the same digest.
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
