// The non-visual MD5 component of the password dialog and its digest
// component bases.
#pragma once

#include <cstdint>
#include <string>

#include "norvane/platform/component.h"
#include "norvane/platform/stream.h"

namespace norvane {

class TDigestBase : public TComponent {
public:
    using TComponent::TComponent;
    const char* ClassName() const override { return "TDigestBase"; }
};

class TDigestComponentBase : public TDigestBase {
public:
    using TDigestBase::TDigestBase;
    const char* ClassName() const override { return "TDigestComponentBase"; }
};

// Declares the four digest operations; reads streams and files through a
// buffer of 1024 bytes.
class TDigestComponent : public TDigestComponentBase {
public:
    using TDigestComponentBase::TDigestComponentBase;
    const char* ClassName() const override { return "TDigestComponent"; }

    virtual void DigestOfBuffer(const void* buffer, std::int64_t size) = 0;
    virtual void DigestOfFile(const std::string& name) = 0;
    virtual void DigestOfStream(TStream& stream) = 0;
    virtual void DigestOfText(std::string_view text) = 0;

protected:
    static constexpr std::int64_t kReadBufferSize = 1024;
    unsigned char FReadBuffer[kReadBufferSize] = {};
};

// Keeps the MD5 digest of the last digest operation (16 zero bytes at first).
class TMD5Component : public TDigestComponent {
public:
    using TDigestComponent::TDigestComponent;
    ~TMD5Component() override;
    const char* ClassName() const override { return "TMD5Component"; }

    void DigestOfBuffer(const void* buffer, std::int64_t size) override;
    // Raises EFOpenError when the file cannot be opened; the digest stays as it was.
    void DigestOfFile(const std::string& name) override;
    // The bytes from the stream's position to its end.
    void DigestOfStream(TStream& stream) override;
    void DigestOfText(std::string_view text) override;
    void CopyDigest(unsigned char destination[16]) const;
    // The digest's storage, for observing that destruction wipes it.
    const unsigned char* DigestStorage() const { return FDigest; }

private:
    unsigned char FDigest[16] = {};
};

}  // namespace norvane
