// Memory that held secrets is overwritten before it is freed, in a way the
// optimiser cannot drop: a fill routine, an allocator and the two secret types.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace norvane {

// Fills `count` bytes at `data` with `value`; never removed as a dead store.
void SecureFill(void* data, std::size_t count, unsigned char value);
inline void SecureZero(void* data, std::size_t count) {
    SecureFill(data, count, 0);
}

// An allocator that zeroes every block before it returns it to the heap.
template <class T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <class U>
    WipingAllocator(const WipingAllocator<U>&) {}  // NOLINT

    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n) {
        SecureZero(p, n * sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    template <class U>
    bool operator==(const WipingAllocator<U>&) const {
        return true;
    }
};

// Bytes that are wiped when freed, moved from or grown.
using SecureBytes = std::vector<unsigned char, WipingAllocator<unsigned char>>;

// A text that holds a secret: a password, a digest or key text, a file's
// contents. Its bytes always live in one block of the heap (never inside the
// object, as a short std::string keeps them), which is wiped when the text is
// destroyed or grows; a moved-from text is empty and holds nothing. It turns
// into a std::string_view for reading; a copy either way is always written out.
class SecureString {
public:
    SecureString() = default;
    explicit SecureString(std::string_view text) : FBytes(text.begin(), text.end()) {}
    SecureString(const char* data, std::size_t size) : SecureString(std::string_view(data, size)) {}
    SecureString(std::size_t count, char fill) : FBytes(count, fill) {}

    const char* data() const { return FBytes.data(); }
    char* data() { return FBytes.data(); }
    std::size_t size() const { return FBytes.size(); }
    std::size_t length() const { return FBytes.size(); }
    std::size_t capacity() const { return FBytes.capacity(); }
    bool empty() const { return FBytes.empty(); }
    std::string_view view() const { return {FBytes.data(), FBytes.size()}; }
    operator std::string_view() const { return view(); }  // NOLINT

    char& operator[](std::size_t at) { return FBytes[at]; }
    char operator[](std::size_t at) const { return FBytes[at]; }
    char back() const { return FBytes.back(); }
    const char* begin() const { return FBytes.data(); }
    const char* end() const { return FBytes.data() + FBytes.size(); }

    void reserve(std::size_t capacity) { FBytes.reserve(capacity); }
    void resize(std::size_t size, char fill = '\0') { FBytes.resize(size, fill); }
    void clear() { FBytes.clear(); }
    void push_back(char c) { FBytes.push_back(c); }
    void pop_back() { FBytes.pop_back(); }
    SecureString& append(const char* data, std::size_t size) {
        FBytes.insert(FBytes.end(), data, data + size);
        return *this;
    }
    SecureString& append(std::string_view text) { return append(text.data(), text.size()); }
    SecureString& append(std::size_t count, char c) {
        FBytes.insert(FBytes.end(), count, c);
        return *this;
    }
    SecureString& operator+=(std::string_view text) { return append(text); }
    SecureString& operator+=(char c) {
        push_back(c);
        return *this;
    }

    friend bool operator==(const SecureString& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const SecureString& a, const SecureString& b) { return a.view() == b.view(); }

private:
    std::vector<char, WipingAllocator<char>> FBytes;
};

// The parts joined into one secret text, its room reserved first so that no
// partly joined copy is left behind.
SecureString JoinSecrets(std::initializer_list<std::string_view> parts);

}  // namespace norvane
