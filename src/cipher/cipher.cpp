// The cipher base: construction, wiping, key set-up, the register, the data
// operations' key check and the run overrides.
#include "norvane/cipher/cipher.h"

#include <atomic>
#include <cstring>

#include "norvane/core/byte_helpers.h"
#include "norvane/platform/secure_memory.h"

namespace norvane {

// Holds the state that every block cipher shares and guards its use. One allocation carries the
// key schedule, the initial vector, the feedback register and a work block. Key set-up is
// bracketed by BeginSetup, which wipes all four, and FinishSetup, which fixes the vector and sets
// the Initialized flag. The data operations refuse to run without that flag, then hand over to
// RunEncipher or RunDecipher. Each wipe and each finished set-up takes a new key generation, so a
// changed number tells of a changed key.
const TCipherClass& TCipher::BaseClass() {
    static const TCipherClass base{"TCipher", 0, 0, 0, KnownAnswerInput, nullptr};
    return base;
}

TCipher::TCipher(const TCipherClass& cipherClass, TProtection* chained) : TProtection(chained) {
    cipherClass.GetGeometry(FBlockSize, FKeySize, FScheduleSize);
    // One allocation, 8-byte aligned: the schedule first so that its words are aligned.
    FAreaSize = static_cast<std::size_t>(FScheduleSize + 3 * FBlockSize);
    // Rounded up to whole words with one to spare: Blowfish needs 4168 + 3 * 8 = 4192 bytes and
    // gets 525 words. An area of size 0 still gets one word.
    FAreas = std::make_unique<std::uint64_t[]>((FAreaSize + 7) / 8 + 1);
    FKeySchedule = reinterpret_cast<unsigned char*>(FAreas.get());
    FInitVector = FKeySchedule + FScheduleSize;
    FFeedbackRegister = FInitVector + FBlockSize;
    FWorkBlock = FFeedbackRegister + FBlockSize;
    Wipe();
}

TCipher::~TCipher() {
    Wipe();
    SecureZero(FAreas.get(), FAreaSize);
    FKeyHash.Reset();
}

// Empty text is no key: the cipher keeps whatever state it had.
void TCipher::KeyFromText(std::string_view text) {
    if (!text.empty()) InitKey(text, nullptr);
}

void TCipher::SetStateFlag(TCipherStateFlag flag, bool on) {
    if (on)
        FStateFlags |= 1u << Bit(flag);
    else
        FStateFlags &= ~(1u << Bit(flag));
}

namespace {

std::uint64_t NextKeyGeneration() {
    // One counter for all ciphers and threads, so two objects do not share a number; the first one
    // given out is 1.
    static std::atomic<std::uint64_t> generation{0};
    return ++generation;
}

}  // namespace

// Leaves the cipher without a key. The areas are overwritten with two opposite bit patterns before
// they get their resting values.
void TCipher::Wipe() {
    FKeyGeneration = NextKeyGeneration();
    SetStateFlag(TCipherStateFlag::KeyedFromText, false);
    SetStateFlag(TCipherStateFlag::Initialized, false);
    const std::size_t block = static_cast<std::size_t>(FBlockSize);
    const std::size_t schedule = static_cast<std::size_t>(FScheduleSize);
    for (unsigned char fill : {0xAA, 0x55}) {
        SecureFill(FInitVector, block, fill);
        SecureFill(FFeedbackRegister, block, fill);
        SecureFill(FWorkBlock, block, fill);
        SecureFill(FKeySchedule, schedule, fill);
    }
    // FinishSetup relies on this value: without a given vector it enciphers these 0xFF bytes.
    SecureFill(FInitVector, block, 0xFF);
    SecureFill(FFeedbackRegister, block, 0xFF);
    SecureFill(FWorkBlock, block, 0x00);
    SecureFill(FKeySchedule, schedule, 0x00);
}

// Clamps the caller's length to 0..FKeySize in place, so the key schedule must be built from the
// changed value. With Blowfish, 60 becomes 56 and -1 becomes 0.
void TCipher::BeginSetup(std::int64_t& length) {
    SetStateFlag(TCipherStateFlag::Initialized, false);
    Wipe();
    if (length < 0) length = 0;
    if (length > FKeySize) length = FKeySize;
}

// To be called once the schedule is built, since a null vector is derived by enciphering with the
// new key. A given vector must hold FBlockSize bytes.
void TCipher::FinishSetup(const void* vector) {
    if (vector != nullptr)
        std::memcpy(FInitVector, vector, static_cast<std::size_t>(FBlockSize));
    else
        EncryptBlock(FInitVector);  // wiped to all 0xFF by BeginSetup
    std::memcpy(FFeedbackRegister, FInitVector, static_cast<std::size_t>(FBlockSize));
    SetStateFlag(TCipherStateFlag::Initialized, true);
    // Wipe took a number before the schedule was built; the finished key gets one of its own.
    FKeyGeneration = NextKeyGeneration();
}

// The copy has the same class and so the same area size, which lets the whole area be copied at
// once, register included. It keeps its own key generation, and neither the key hash nor its class
// is carried over.
TRef<TCipher> TCipher::Clone() const {
    TRef<TCipher> copy(Class().Create("", nullptr));
    std::memcpy(copy->FAreas.get(), FAreas.get(), FAreaSize);
    copy->FStateFlags = FStateFlags;
    copy->FMode = FMode;
    return copy;
}

// The hash object is made on first use and then kept until its class changes.
THash& TCipher::KeyHash() {
    if (!FKeyHash) {
        if (FKeyHashClass == nullptr) FKeyHashClass = &DefaultHashClass();
        FKeyHash = TRef<THash>(FKeyHashClass->Create(nullptr));
    }
    return *FKeyHash;
}

const THashClass& TCipher::KeyHashClass() const {
    return FKeyHashClass != nullptr ? *FKeyHashClass : DefaultHashClass();
}

// Drops the old hash object, so that KeyHash() makes one of the new class. Null chooses the
// default class.
void TCipher::SetKeyHashClass(const THashClass* hashClass) {
    if (hashClass == FKeyHashClass) return;
    FKeyHash.Reset();
    FKeyHashClass = hashClass != nullptr ? hashClass : &DefaultHashClass();
}

// The key is the digest of the text, not the text itself.
void TCipher::InitKey(std::string_view text, const void* vector) {
    THash& hash = KeyHash();
    hash.Start();
    hash.Update(text.data(), static_cast<std::int64_t>(text.size()));
    hash.Finish();
    // The shorter of the two counts: with Blowfish's 56 bytes, a 20-byte digest is used whole and
    // a 64-byte one is cut to 56.
    const std::int64_t n = std::min<std::int64_t>(hash.DigestSize(), FKeySize);
    Init(hash.DigestBytes(), n, vector);
    // The hash object keeps the enciphered digest, not the key.
    EncipherData(hash.DigestBytes(), hash.DigestBytes(), hash.DigestSize());
    // Enciphering the digest moved the feedback register; data must start from the initial vector
    // again.
    Rewind();
    // Wipe clears this flag, so it can be set only after the key set-up.
    SetStateFlag(TCipherStateFlag::KeyedFromText, true);
}

// Puts the register back to the initial vector, keeping its last value in the work block. A
// register already there leaves the work block as it was.
void TCipher::Rewind() {
    if (CompareBytes(FFeedbackRegister, FInitVector, FBlockSize) != 0) {
        std::memcpy(FWorkBlock, FFeedbackRegister, static_cast<std::size_t>(FBlockSize));
        std::memcpy(FFeedbackRegister, FInitVector, static_cast<std::size_t>(FBlockSize));
    }
}

// Two ciphers without a key do not count as equal. The mode and the current register are not
// compared.
bool TCipher::SameKeyAs(const TCipher& other) const {
    return &Class() == &other.Class() && GetStateFlag(TCipherStateFlag::Initialized) &&
           other.GetStateFlag(TCipherStateFlag::Initialized) &&
           std::memcmp(FInitVector, other.FInitVector, static_cast<std::size_t>(FBlockSize)) == 0 &&
           std::memcmp(FKeySchedule, other.FKeySchedule, static_cast<std::size_t>(FScheduleSize)) == 0;
}

void TCipher::RequireKey() const {
    if (!GetStateFlag(TCipherStateFlag::Initialized))
        throw ECipherException(std::string(Class().Name) + " is not initialized call Init() or InitKey() before.",
                               kErrorNotInitialized);
}

// The key is checked even for an empty length, so a missing key is reported before any data
// arrives. Source and destination may be the same buffer, as InitKey and ProcessChunk use it.
void TCipher::EncipherData(const void* source, void* destination, std::int64_t length) {
    RequireKey();
    if (length <= 0) return;
    RunEncipher(static_cast<const unsigned char*>(source), static_cast<unsigned char*>(destination), length);
}

void TCipher::DecipherData(const void* source, void* destination, std::int64_t length) {
    RequireKey();
    if (length <= 0) return;
    RunDecipher(static_cast<const unsigned char*>(source), static_cast<unsigned char*>(destination), length);
}

// A wipe starts from a random register instead of the vector, so its output does not follow from
// the key alone.
void TCipher::RewindOrRandomize(TProcessAction action) {
    if (action == actCalculate) return;  // a MAC stays readable in the register
    if (action == actWipe)
        RandomizeBuffer(TimeSeed(), FFeedbackRegister, FBlockSize);
    else
        Rewind();
}

void TCipher::BeginProcess(TProcessAction action) {
    RequireKey();
    RewindOrRandomize(action);
    TProtection::BeginProcess(action);
}

// Runs the base's step first, the reverse of BeginProcess, and then leaves the register ready for
// the next run.
void TCipher::EndProcess(TProcessAction action) {
    TProtection::EndProcess(action);
    RewindOrRandomize(action);
}

// Works in place. Deciphering takes this cipher's layer off before the base's step; the other
// actions run the base first and encipher last, so the layers come off in the reverse of the order
// they went on.
void TCipher::ProcessChunk(void* buffer, std::int64_t size, TProcessAction action) {
    if (action == actDecipher) {
        if (IsEnabled(action)) DecipherData(buffer, buffer, size);
        TProtection::ProcessChunk(buffer, size, action);
        return;
    }
    TProtection::ProcessChunk(buffer, size, action);
    if (IsEnabled(action)) EncipherData(buffer, buffer, size);
}

}  // namespace norvane
