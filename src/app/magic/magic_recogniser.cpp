// The system's recogniser over libmagic: the MIME type and encoding of the
// bytes decide, by the tables of what counts, and UTF-16 text by the guard's
// own rule (see CountsAsUtf16Text); the description is asked for
// only for what counts. libmagic looks only at the bytes given: nothing is
// decompressed and no other program is run.
#include <magic.h>

#include <mutex>

#include "app/content_recogniser.h"
#ifdef NORVANE_EMBEDDED_MAGIC
#include "app/magic/magic_database.h"
#endif

namespace norvane {
namespace {

constexpr int kFlags = MAGIC_NO_CHECK_COMPRESS | MAGIC_NO_CHECK_ELF;

class TMagicRecogniser : public TContentRecogniser {
public:
    TMagicRecogniser() : FCookie(magic_open(kFlags)) {
        if (!FCookie) throw EContentError("Cannot open the file type database: out of memory");
        if (Load() != 0) {
            const char* reason = magic_error(FCookie);
            const std::string why = reason ? reason : "it could not be read";
            magic_close(FCookie);
            throw EContentError("Cannot load the file type database: " + why);
        }
    }
    ~TMagicRecogniser() override { magic_close(FCookie); }
    TMagicRecogniser(const TMagicRecogniser&) = delete;
    TMagicRecogniser& operator=(const TMagicRecogniser&) = delete;

    TContentKind Recognise(std::span<const unsigned char> bytes) override {
        if (bytes.empty()) return {};
        std::lock_guard guard(FLock);
        // "type/subtype; charset=encoding"
        const std::string mime = Ask(MAGIC_MIME_TYPE | MAGIC_MIME_ENCODING, bytes);
        const std::size_t separator = mime.find("; charset=");
        const std::string type = mime.substr(0, separator);
        const std::string encoding = separator == std::string::npos ? "" : mime.substr(separator + 10);
        const TTextClass* text = TextClassOf(encoding);
        const bool asType = CountsAsType(type, bytes);
        const bool counts = asType || (text && bytes.size() >= text->minimum) || CountsAsUtf16Text(bytes);
        if (!counts) return {};
        return {true, Ask(0, bytes), !asType};
    }

private:
#ifdef NORVANE_EMBEDDED_MAGIC
    // The database inside the program; libmagic only reads it.
    int Load() {
        const std::span<const unsigned char> database = MagicDatabase();
        void* buffers[] = {const_cast<unsigned char*>(database.data())};
        std::size_t sizes[] = {database.size()};
        return magic_load_buffers(FCookie, buffers, sizes, 1);
    }
#else
    // The system's database (MAGIC names another).
    int Load() {
        return magic_load(FCookie, nullptr);
    }
#endif

    std::string Ask(int flags, std::span<const unsigned char> bytes) {
        magic_setflags(FCookie, kFlags | flags);
        const char* answer = magic_buffer(FCookie, bytes.data(), bytes.size());
        return answer ? answer : "";
    }

    magic_t FCookie;
    std::mutex FLock;
};

}  // namespace

TContentRecogniser& SystemRecogniser() {
    static TMagicRecogniser recogniser;  // a failure to load is raised again at the next use
    return recogniser;
}

}  // namespace norvane
