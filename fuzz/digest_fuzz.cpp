// The digest path: every registered hash over any bytes, whole and split at
// points the input chooses, gives one digest; its text renders in any format.
#include <vector>

#include "fuzz/fuzz_support.h"
#include "norvane/managers/algorithm_registry.h"

using namespace norvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::RegisterOnce();
    // Three bytes steer the run: hash, piece length and text format. An input of exactly three
    // bytes is still used and tests the empty message.
    if (size < 3) return 0;
    const auto& entries = HashRegistry().Entries();
    const THashClass& hashClass = *entries[data[0] % entries.size()].algorithmClass;
    // Gives 1 to 97. The added 1 keeps the loop below moving when the remainder is 0.
    const std::size_t step = 1 + data[1] % 97;
    const std::int32_t format = fuzz::FormatCode(data[2]);
    const std::uint8_t* message = data + 3;
    const std::size_t length = size - 3;

    TRef<THash> whole(hashClass.Create(nullptr)), split(hashClass.Create(nullptr));
    whole->Start();
    whole->Update(message, static_cast<std::int64_t>(length));
    whole->Finish();
    split->Start();
    // A message of 100 bytes with a step of 40 goes in as 40, 40 and 20. For an empty message this
    // loop makes no Update call, while the other object got one of length 0, and both digests must
    // still agree.
    for (std::size_t at = 0; at < length; at += step)
        split->Update(message + at, static_cast<std::int64_t>(std::min(step, length - at)));
    split->Finish();
    const std::vector<std::uint8_t> a(whole->DigestBytes(), whole->DigestBytes() + whole->DigestSize());
    const std::vector<std::uint8_t> b(split->DigestBytes(), split->DigestBytes() + split->DigestSize());
    if (a != b) fuzz::Fail("split digest differs");
    try {
        // The text itself is not compared. A format the library refuses may throw EStringFormat;
        // another exception would end the run.
        hashClass.DigestText(std::string_view(reinterpret_cast<const char*>(message), length), nullptr, format);
    } catch (const EStringFormat&) {
    }
    return 0;
}
