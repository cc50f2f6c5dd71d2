// The hash base: a digest's life cycle (Start, Update, Finish, read), the
// class descriptor with the class-level operations, and the run overrides
// that let a hash take part in the processing runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "norvane/core/default_class.h"
#include "norvane/core/protection.h"

namespace norvane {

class THash;

// One descriptor per hash class: what can be asked of the class without an instance.
struct THashClass {
    const char* Name;
    std::int32_t DigestSize;
    // DigestSize bytes: the class's digest of the shared known-answer input block.
    const unsigned char* KnownAnswerBytes;
    // Creates an instance with the given chained protection; null for the base class.
    TRef<THash> (*Create)(TProtection* chained);

    const unsigned char* KnownAnswer() const { return KnownAnswerBytes; }
    // The digest of the text's bytes rendered in the text format `format`.
    SecureString DigestText(std::string_view text, TProtection* protection = nullptr, std::int32_t format = -1) const;
};

// The 32-byte block whose digests and encipherings are the stored known answers.
extern const unsigned char KnownAnswerInput[32];

class THash : public TProtection {
public:
    // The descriptor of THash itself: digest size 0, never instantiated.
    static const THashClass& BaseClass();

    explicit THash(TProtection* chained = nullptr) : TProtection(chained) {}
    const char* ClassName() const override { return Class().Name; }
    virtual const THashClass& Class() const = 0;

    // Initial state, then the protection hook for starting.
    virtual void Start() { StartHook(); }
    // Feeds bytes; the digest depends only on their concatenation since Start.
    virtual void Update(const void* data, std::int64_t size);
    // Completes the digest, then the protection hook for finishing.
    virtual void Finish() { FinishHook(); }
    // The digest bytes inside the object (not a copy), writable.
    virtual unsigned char* DigestBytes();
    std::int32_t DigestSize() const { return Class().DigestSize; }

    void BeginProcess(TProcessAction action) override;
    void EndProcess(TProcessAction action) override;
    void ProcessChunk(void* buffer, std::int64_t size, TProcessAction action) override;

protected:
    void StartHook() {}
    // Scrambles the digest through the chained protection, if there is one.
    void FinishHook();
};

// What every concrete hash class T derived from Base shares: the class
// reference and a Create that makes a T. T names itself in a private
// `static const THashClass Descriptor` (its name, digest size, known answer
// and &Create), defined beside its algorithm, and befriends THashOf.
template <class T, class Base = THash>
class THashOf : public Base {
public:
    using Base::Base;
    static const THashClass& ClassDescriptor() { return T::Descriptor; }
    const THashClass& Class() const override { return T::Descriptor; }

protected:
    static TRef<THash> Create(TProtection* chained) { return MakeRef<T>(chained); }
};

// The default hash class, with which every cipher digests its key text unless
// told otherwise; set at start-up where the registries are filled (to
// RIPEMD-256). Raises Exception while none is set.
inline const THashClass& DefaultHashClass() {
    return TDefaultClass<THashClass>::Get();
}
inline void SetDefaultHashClass(const THashClass& hashClass) {
    TDefaultClass<THashClass>::Set(hashClass);
}

}  // namespace norvane
