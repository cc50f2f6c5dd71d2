// The fixtures, with their checksums computed here as the formats define them.
#include "support/content_fixtures.h"

#include <array>
#include <cstdint>

#include "norvane/app/session.h"
#include "support/test_support.h"

namespace norvane::test {
namespace {

// Makes whole files as strings in memory, with no compression or image library. Payloads go into
// stored, uncompressed deflate blocks, and each checksum is computed from the bytes it covers, so
// an edited payload still gets a matching one. The PNG and gzip makers share these helpers but
// write their numbers in opposite byte orders, while the PDF maker takes its offsets from the text
// built so far. ContentFixtures gathers the results and encrypts one more text through a session
// of its own.
std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (const unsigned char c : bytes) {
        crc ^= c;
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the constant
        // is mixed in only when a one is shifted out.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::uint32_t Adler32(const std::string& bytes) {
    std::uint32_t a = 1, b = 0;
    for (const unsigned char c : bytes) {
        // Reducing at each byte keeps both sums below 65521, so b fits the upper 16 bits. The
        // single byte 'a' (97) gives a = 98 and b = 98, hence 0x00620062.
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

std::string BigEndian32(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

std::string LittleEndian32(std::uint32_t value) {
    return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
            static_cast<char>(value >> 24)};
}

// One deflate block stored as it is (the data is shorter than 64 KiB).
std::string StoredDeflate(const std::string& data) {
    const auto length = static_cast<std::uint16_t>(data.size());
    // The format wants the length again with its bits flipped, both low byte first: four bytes of
    // data are preceded by 01 04 00 fb ff, where 01 marks the last block.
    const auto complement = static_cast<std::uint16_t>(~length);
    return std::string{'\x01', static_cast<char>(length & 0xff), static_cast<char>(length >> 8),
                       static_cast<char>(complement & 0xff), static_cast<char>(complement >> 8)} +
           data;
}

std::string PngChunk(const std::string& type, const std::string& data) {
    // The length counts the data alone but the CRC covers the type too, so the empty IEND chunk
    // has length 0 and still a CRC over its four letters.
    return BigEndian32(static_cast<std::uint32_t>(data.size())) + type + data + BigEndian32(Crc32(type + data));
}

}  // namespace

std::string PngImage() {
    using namespace std::string_literals;
    // 1 x 1, 8 bits per channel, RGB; one scan line: filter 0, then a red pixel.
    const std::string header = BigEndian32(1) + BigEndian32(1) + "\x08\x02\x00\x00\x00"s;
    const std::string scanLines = "\x00\xff\x00\x00"s;
    const std::string zlib = "\x78\x01"s + StoredDeflate(scanLines) + BigEndian32(Adler32(scanLines));
    return "\x89PNG\r\n\x1a\n"s + PngChunk("IHDR", header) + PngChunk("IDAT", zlib) + PngChunk("IEND", "");
}

std::string PdfDocument() {
    // The second line marks the file as binary, as PDF writers do.
    std::string pdf = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    std::vector<std::size_t> offsets;
    for (const char* object : {"1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n",
                               "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n"}) {
        // Taken before the object is appended, so that it points at the object's first byte: 15
        // for the first one, after opening lines of 9 and 6 bytes.
        offsets.push_back(pdf.size());
        pdf += object;
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 3\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        const std::string number = std::to_string(offset);
        // Entries of the table have a fixed width of 20 bytes, line feed included, so the offset
        // is padded to ten digits: 15 becomes 0000000015.
        pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    return pdf + "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

std::string GzipOf(const std::string& text) {
    using namespace std::string_literals;
    // Deflate, no flags, no time, the fastest level, made on Unix.
    return "\x1f\x8b\x08\x00\x00\x00\x00\x00\x04\x03"s + StoredDeflate(text) + LittleEndian32(Crc32(text)) +
           LittleEndian32(static_cast<std::uint32_t>(text.size()));
}

std::vector<ContentFixture> ContentFixtures() {
    const std::string utf8 = "Grüße aus Köln: der Dom, der Rhein und ein Kölsch am Abend.\n";
    TSession another("another password");
    const std::string text = "Shopping: milk, bread, apples, coffee and a newspaper.\n";
    const SecureBytes encrypted =
        another.TransformBytes({reinterpret_cast<const unsigned char*>(text.data()), text.size()}, actEncipher);
    return {
        {"image.png", PngImage(), true},
        {"document.pdf", PdfDocument(), true},
        {"archive.gz", GzipOf(std::string(200, 'a') + "\n"), true},
        {"utf8.txt", utf8, true},
        {"ascii12.txt", "Hello world\n", false},
        {"empty", "", false},
        {"random.bin", PatternBytes(1000, 26), false},
        {"other-password.txt", std::string(encrypted.begin(), encrypted.end()), false},
    };
}

}  // namespace norvane::test
