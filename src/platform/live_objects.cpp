// Registry of live objects: address -> serial, guarded by one mutex.
#include "norvane/platform/live_objects.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace norvane {
namespace {

// Tracks which objects exist, so that an address can be checked without reading the memory behind
// it. The TObject constructor enters the address with a fresh serial, the destructor takes it out,
// and both IsLiveObject overloads look it up under the same mutex.
struct LiveRegistry {
    std::mutex lock;
    std::unordered_map<const TObject*, std::uint64_t> objects;
};

LiveRegistry& Registry() {
    static LiveRegistry* registry = new LiveRegistry;  // outlives every static object
    return *registry;
}

// Starts at 1, so the 0 of an empty TWeakRef is no object's serial.
std::atomic<std::uint64_t> nextSerial{1};

}  // namespace

TObject::TObject() : FSerial(nextSerial.fetch_add(1, std::memory_order_relaxed)) {
    LiveRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    registry.objects[this] = FSerial;
}

TObject::~TObject() {
    LiveRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    registry.objects.erase(this);
}

bool IsLiveObject(const TObject* object) {
    if (object == nullptr) return false;
    LiveRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    return registry.objects.count(object) != 0;
}

bool IsLiveObject(const TObject* object, std::uint64_t serial) {
    if (object == nullptr) return false;
    LiveRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    auto found = registry.objects.find(object);
    // With serial 5 asked for and a newer object with serial 9 at that address, the answer is
    // false.
    return found != registry.objects.end() && found->second == serial;
}

}  // namespace norvane
