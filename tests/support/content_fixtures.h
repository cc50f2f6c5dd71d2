// Small real files of several kinds, made byte by byte as their formats
// define them: what the guard against encrypting twice is shown on.
#pragma once

#include <string>
#include <vector>

namespace norvane::test {

struct ContentFixture {
    std::string label;    // also a file name
    std::string content;  // the plain file
    bool tellable;        // the guard can tell it from its encryption
};

// A PNG, a PDF, a gzip, a UTF-8 text (tellable); a 12-byte ASCII text (too
// short to count as text), an empty file, random bytes and a text encrypted
// under another password (untellable).
std::vector<ContentFixture> ContentFixtures();

// A 1 x 1 PNG image, a one-page-tree PDF document and a gzip file of `text`.
std::string PngImage();
std::string PdfDocument();
std::string GzipOf(const std::string& text);

}  // namespace norvane::test
