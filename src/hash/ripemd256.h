// RIPEMD-256, the double-width RIPEMD-128; the default hash of the system.
#pragma once

#include "hash/md4_family.h"

namespace norvane {

class THash_RipeMD256 : public THash_MD4 {
public:
    using THash_MD4::THash_MD4;
    static const THashClass& ClassDescriptor();
    const THashClass& Class() const override { return ClassDescriptor(); }
    void Start() override;

protected:
    void CompressBlock(const unsigned char* block) override;
};

}  // namespace norvane
