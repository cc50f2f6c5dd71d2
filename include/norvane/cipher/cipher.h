// The cipher base: key set-up through a hash, the feedback register and the
// eight modes, the run overrides, and the class descriptor with the
// class-level operations (geometry, key length, known answer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "norvane/core/default_class.h"
#include "norvane/core/protection.h"
#include "norvane/hash/hash.h"

namespace norvane {

enum TCipherMode : std::uint8_t {
    cmCTS = 0,
    cmCBC = 1,
    cmCFB = 2,
    cmOFB = 3,
    cmECB = 4,
    cmCTSMAC = 5,
    cmCBCMAC = 6,
    cmCFBMAC = 7,
};

// Every mode, in the order of its number: the one list from which the
// library, the layouts' names and the command-line tool's values, help and
// completions are all derived. A MAC mode gives a message authentication code
// (the feedback register after enciphering) rather than a text.
struct TCipherModeEntry {
    TCipherMode mode;
    const char* name;  // as layouts write it
    bool mac;
};
inline constexpr TCipherModeEntry kCipherModes[] = {
    {cmCTS, "cmCTS", false},       {cmCBC, "cmCBC", false},       {cmCFB, "cmCFB", false},
    {cmOFB, "cmOFB", false},       {cmECB, "cmECB", false},       {cmCTSMAC, "cmCTSMAC", true},
    {cmCBCMAC, "cmCBCMAC", true}, {cmCFBMAC, "cmCFBMAC", true},
};

constexpr bool ModesInNumberOrder() {
    for (std::size_t i = 0; i < std::size(kCipherModes); ++i)
        if (kCipherModes[i].mode != i) return false;
    return true;
}
static_assert(ModesInNumberOrder(), "a mode's number is its place in kCipherModes");

constexpr bool IsMacMode(TCipherMode mode) {
    return mode < std::size(kCipherModes) && kCipherModes[mode].mac;
}

class ECipherException : public Exception {
public:
    ECipherException(const std::string& message, std::int32_t code) : Exception(message), Code(code) {}
    std::int32_t Code;
};

// The only code the system raises: a data operation on a cipher without a key.
inline constexpr std::int32_t kErrorNotInitialized = 3;

// The bits of a cipher's state flags.
enum class TCipherStateFlag : std::uint8_t {
    KeyedFromText = 0,  // the key came from InitKey; no operation depends on it
    Initialized = 1,    // a key is set up; every data operation requires it
};

class TCipher;

// One descriptor per cipher class: what can be asked without an instance.
struct TCipherClass {
    const char* Name;
    std::int32_t BlockSize;
    std::int32_t KeySize;
    std::int32_t ScheduleSize;
    const unsigned char* KnownAnswerBytes;  // 32 bytes
    // Creates an instance keyed from `keyText` when it is not empty; null for the base.
    TRef<TCipher> (*Create)(std::string_view keyText, TProtection* chained);

    void GetGeometry(std::int32_t& blockSize, std::int32_t& keySize, std::int32_t& scheduleSize) const {
        blockSize = BlockSize, keySize = KeySize, scheduleSize = ScheduleSize;
    }
    std::int32_t MaxKeyLength() const { return KeySize; }
    const unsigned char* KnownAnswer() const { return KnownAnswerBytes; }
};

class TCipher : public TProtection {
public:
    // The descriptor of TCipher itself: geometry 0, 0, 0, never keyed.
    static const TCipherClass& BaseClass();

    ~TCipher() override;
    const char* ClassName() const override { return Class().Name; }
    virtual const TCipherClass& Class() const = 0;

    TCipherMode Mode() const { return FMode; }
    void SetMode(TCipherMode mode) { FMode = mode; }

    // The algorithm's key schedule from `length` key bytes; `vector`, when
    // given, holds BlockSize bytes of initial vector.
    virtual void Init(const void* key, std::int64_t length, const void* vector) = 0;
    // Keys the cipher from the bytes of a text through KeyHash.
    void InitKey(std::string_view text, const void* vector);
    void EncipherData(const void* source, void* destination, std::int64_t length);
    void DecipherData(const void* source, void* destination, std::int64_t length);
    // The register back to the initial vector (the replaced value goes to WorkBlock).
    void Rewind();
    // Forgets the key: flags cleared, areas overwritten.
    void Wipe();

    virtual void EncryptBlock(void* block) = 0;
    virtual void DecryptBlock(void* block) = 0;

    // The 8-bit output-feedback key stream of this cipher's key: `count`
    // bytes from the register value `reg` (the block read big-endian), which
    // is advanced. Reads only the key schedule, so threads may share the object.
    virtual void OutputFeedbackStream(std::uint64_t& reg, unsigned char* out, std::int64_t count) const = 0;
    // True when both are keyed alike (class, schedule and initial vector):
    // their output-feedback key streams are one and the same.
    bool SameKeyAs(const TCipher& other) const;
    // A new object of the same class keyed alike, for a reader that must not
    // see this one keyed again (its key hash and chained protection are not copied).
    TRef<TCipher> Clone() const;
    // Changes whenever the key changes (keyed, wiped); unique across all
    // objects, so a reader can tell that the key it copied is no longer this one's.
    std::uint64_t KeyGeneration() const { return FKeyGeneration; }

    // The hash that keys the cipher from texts, created on first use.
    THash& KeyHash();
    // The class of KeyHash: the one set, else DefaultHashClass.
    const THashClass& KeyHashClass() const;
    // None: DefaultHashClass.
    void SetKeyHashClass(const THashClass* hashClass);

    bool GetStateFlag(TCipherStateFlag flag) const { return (FStateFlags >> Bit(flag)) & 1u; }
    void SetStateFlag(TCipherStateFlag flag, bool on);

    std::int32_t BlockSize() const { return FBlockSize; }
    std::int32_t KeySize() const { return FKeySize; }
    const unsigned char* InitVector() const { return FInitVector; }
    const unsigned char* FeedbackRegister() const { return FFeedbackRegister; }
    const unsigned char* WorkBlock() const { return FWorkBlock; }

    void BeginProcess(TProcessAction action) override;
    void EndProcess(TProcessAction action) override;
    void ProcessChunk(void* buffer, std::int64_t size, TProcessAction action) override;

protected:
    TCipher(const TCipherClass& cipherClass, TProtection* chained);
    // Clears the key, wipes, and cuts the length to 0..KeySize.
    void BeginSetup(std::int64_t& length);
    // Fixes the initial vector (given, or the encryption of all 0xFF) and keys the object.
    void FinishSetup(const void* vector);
    // Keys the object from the text when it is not empty; called by the concrete constructors.
    void KeyFromText(std::string_view text);

    // The mode loops, instantiated once per algorithm (see cipher_modes.h).
    virtual void RunEncipher(const unsigned char* source, unsigned char* destination, std::int64_t length) = 0;
    virtual void RunDecipher(const unsigned char* source, unsigned char* destination, std::int64_t length) = 0;

    unsigned char* KeySchedule() { return FKeySchedule; }
    unsigned char* MutableRegister() { return FFeedbackRegister; }
    unsigned char* MutableWorkBlock() { return FWorkBlock; }
    const void* Schedule() const { return FKeySchedule; }

private:
    static unsigned Bit(TCipherStateFlag flag) { return static_cast<unsigned>(flag); }
    void RequireKey() const;
    void RewindOrRandomize(TProcessAction action);

    TCipherMode FMode = cmCTS;
    TRef<THash> FKeyHash;
    const THashClass* FKeyHashClass = nullptr;  // none: DefaultHashClass
    std::int32_t FKeySize = 0, FBlockSize = 0, FScheduleSize = 0;
    std::size_t FAreaSize = 0;
    std::unique_ptr<std::uint64_t[]> FAreas;  // key schedule, then vector, register, work block
    unsigned char* FKeySchedule = nullptr;
    unsigned char* FInitVector = nullptr;
    unsigned char* FFeedbackRegister = nullptr;
    unsigned char* FWorkBlock = nullptr;
    std::uint32_t FStateFlags = 0;
    std::uint64_t FKeyGeneration = 0;
};

// The cipher class of every cipher manager that names no registered class;
// set at start-up where the registries are filled (to Blowfish). Raises
// Exception while none is set.
inline const TCipherClass& DefaultCipherClass() {
    return TDefaultClass<TCipherClass>::Get();
}
inline void SetDefaultCipherClass(const TCipherClass& cipherClass) {
    TDefaultClass<TCipherClass>::Set(cipherClass);
}

}  // namespace norvane
