// norvane-cli and what files hold: encrypt and decrypt refuse a file they
// would undo and go on with the others, --force goes ahead, check says what
// each file is, and --password-list finds the line of the right password.
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "norvane/app/file_command.h"
#include "support/cli_fixture.h"
#include "support/content_fixtures.h"
#include "support/held_process.h"

namespace norvane {
namespace {

using test::ReadFile;
using test::WriteFile;

class CliGuard : public test::CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        for (const test::ContentFixture& fixture : test::ContentFixtures()) {
            fixtures.push_back(fixture);
            names.push_back(File(fixture.label, fixture.content));
        }
    }
    std::vector<std::string> Command(const std::vector<std::string>& head) const {
        std::vector<std::string> command = head;
        command.insert(command.end(), names.begin(), names.end());
        return command;
    }
    static std::string Refusal(const std::string& name, bool encrypt) {
        return "norvane-cli: " + name +
               (encrypt ? " looks encrypted under this password already; encrypting it again would decrypt it"
                        : " does not look encrypted under this password; decrypting it would encrypt it") +
               " (use --force to do it anyway)\n";
    }

    std::vector<test::ContentFixture> fixtures;
    std::vector<std::string> names;
};

TEST_F(CliGuard, EncryptingTwiceIsRefusedWhereItCanTellAndForceGoesAhead) {
    auto result = Run(Command({"encrypt", "-p", passwordFile}));
    ASSERT_EQ(result.status, 0) << result.err;  // once: every file goes ahead
    std::vector<std::string> encrypted;
    for (std::size_t i = 0; i < names.size(); ++i) {
        encrypted.push_back(ReadFile(names[i]));
        EXPECT_EQ(encrypted[i], ViaApplication(fixtures[i].content)) << fixtures[i].label;
    }

    result = Run(Command({"encrypt", "-p", passwordFile}));
    EXPECT_EQ(result.status, 1);  // some refused, the others done
    std::string expected;
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(fixtures[i].label);
        expected += fixtures[i].tellable ? Refusal(names[i], true) : "Encrypted - " + names[i] + "\n";
        EXPECT_EQ(ReadFile(names[i]), fixtures[i].tellable ? encrypted[i] : fixtures[i].content);
    }
    EXPECT_EQ(result.err, expected);

    result = Run(Command({"encrypt", "--force", "-p", passwordFile}));
    EXPECT_EQ(result.status, 0) << result.err;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (fixtures[i].tellable) {
            EXPECT_EQ(ReadFile(names[i]), fixtures[i].content) << fixtures[i].label;
        }
}

TEST_F(CliGuard, DecryptingAPlainFileIsRefusedWhereItCanTell) {
    auto result = Run(Command({"decrypt", "-p", passwordFile}));
    EXPECT_EQ(result.status, 1);
    std::string expected;
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(fixtures[i].label);
        expected += fixtures[i].tellable ? Refusal(names[i], false) : "Decrypted - " + names[i] + "\n";
        if (fixtures[i].tellable) {
            EXPECT_EQ(ReadFile(names[i]), fixtures[i].content);
        }
    }
    EXPECT_EQ(result.err, expected);

    // Each way of writing the result is guarded alike; -f goes ahead.
    const std::string pdf = names[1];
    for (const std::vector<std::string>& way : {std::vector<std::string>{"--atomic"}, {"-o", dir.Path("out.pdf")}}) {
        std::vector<std::string> command{"decrypt", "-p", passwordFile};
        command.insert(command.end(), way.begin(), way.end());
        command.push_back(pdf);
        result = Run(command);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, Refusal(pdf, false));
        EXPECT_EQ(ReadFile(pdf), fixtures[1].content);
        EXPECT_FALSE(std::filesystem::exists(dir.Path("out.pdf")));
    }
    result = Run({"decrypt", "-f", "-p", passwordFile, pdf});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(pdf), ViaApplication(fixtures[1].content));
}

// A WAVE file as the format defines it (the 44-byte header of one PCM chunk):
// a tone of 440 Hz, 16-bit mono at 8000 samples a second, `bytes` of sound.
std::string WaveOf(std::size_t bytes) {
    const auto le = [](std::uint32_t value, int width) {
        std::string out;
        for (int i = 0; i < width; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xff);
        return out;
    };
    std::string wave = "RIFF" + le(static_cast<std::uint32_t>(36 + bytes), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) +
                       le(1, 2) + le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2) + "data" +
                       le(static_cast<std::uint32_t>(bytes), 4);
    for (std::size_t i = 0; i < bytes / 2; ++i) {
        const double at = 2 * 3.14159265358979 * 440 * static_cast<double>(i) / 8000;
        wave += le(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(3000 * std::sin(at)))), 2);
    }
    return wave;
}

// Words in lines, as a long text file holds them.
std::string TextOf(std::size_t bytes) {
    static const char* const words[] = {"the", "file", "was", "left", "half", "done", "when", "power", "went", "out"};
    std::string text;
    for (std::size_t i = 0; text.size() < bytes; ++i)
        text += std::string(words[(i * 7 + i / 3) % 10]) + (i % 12 == 11 ? "\n" : " ");
    text.resize(bytes);
    return text;
}

// The files killed part-way, a suite of their own so that it runs beside the rest.
class CliGuardKilled : public CliGuard {};

// A command killed outright (SIGKILL where the held tool stopped itself after
// a chunk) leaves the file transformed up to that chunk's end and as it was
// after it. check says it is partly encrypted (status 3), encrypt and decrypt
// refuse it, --force goes ahead, and recover --find-boundary finds the byte.
// Encrypting a plain file and decrypting an encrypted one, text and a WAVE
// file, killed early, in the middle and near the end.
TEST_F(CliGuardKilled, AFileKilledPartWayIsPartlyEncrypted) {
    constexpr std::size_t kSize = 12 * kFileCommandChunk;
    struct Row {
        const char* label;
        std::string plain;
        bool encrypting;  // the command killed: encrypt of the plain file, or decrypt of its encryption
        std::uint64_t chunks;
    };
    const std::string text = TextOf(kSize), wave = WaveOf(kSize - 44);
    const Row rows[] = {
        {"text.txt", text, true, 1},
        {"text.txt", text, true, 6},
        {"text.txt", text, true, 11},
        {"sound.wav", wave, true, 1},
        {"sound.wav", wave, true, 6},
        {"sound.wav", wave, true, 11},
        {"text.txt", text, false, 1},
        {"sound.wav", wave, false, 1},
        // Past the start, where check decrypts no sample: the guard still refuses to encrypt it.
        {"text.txt", text, false, 6},
        {"sound.wav", wave, false, 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.label) + (row.encrypting ? " encrypt " : " decrypt ") +
                     std::to_string(row.chunks));
        const std::string encrypted = ViaApplication(row.plain);
        const std::string before = row.encrypting ? row.plain : encrypted;
        const std::string after = row.encrypting ? encrypted : row.plain;
        const std::string name = File(row.label, before);
        test::HeldRun run({row.encrypting ? "encrypt" : "decrypt", "-q", "-p", passwordFile, name},
                          {test::StopAt({row.chunks * kFileCommandChunk})}, "/dev/null");
        ASSERT_TRUE(run.WaitUntilStopped());
        run.Signal(SIGKILL);
        ASSERT_EQ(run.Wait(), 128 + SIGKILL);
        const std::string killed = ReadFile(name);
        const std::size_t boundary = row.chunks * kFileCommandChunk;
        ASSERT_TRUE(killed == after.substr(0, boundary) + before.substr(boundary));
        // The file as a crash of a program without a journal leaves it (or one whose journal was lost).
        const std::vector<std::string> journals = test::JournalsIn(dir.Root());
        ASSERT_EQ(journals.size(), 1u);
        std::filesystem::remove(journals[0]);

        const bool encryptedFirst = row.encrypting;
        const auto check = Run({"check", "-p", passwordFile, name});
        if (encryptedFirst || row.chunks == 1) {
            EXPECT_EQ(check.status, 3) << check.out;
            const std::string said =
                name + ": partly encrypted under this password, " + (encryptedFirst ? "up to about " : "from about ");
            ASSERT_EQ(check.out.rfind(said, 0), 0u) << check.out;
            // Placed within a block of 4096 bytes.
            const long long about = std::stoll(check.out.substr(said.size()));
            EXPECT_LE(std::llabs(about - static_cast<long long>(boundary)), 4096) << check.out;
        } else {
            EXPECT_EQ(check.out.find("partly encrypted"), std::string::npos) << check.out;  // no claim it cannot make
        }
        for (const char* command : {"encrypt", "decrypt"}) {
            // Decrypting a file plain at its start is refused by its start already.
            if (!encryptedFirst && std::string(command) == "decrypt") continue;
            const auto refused = Run({command, "-p", passwordFile, name});
            EXPECT_EQ(refused.status, 1) << command;
            EXPECT_NE(refused.err.find(name + " looks partly encrypted under this password, "), std::string::npos)
                << refused.err;
            EXPECT_NE(refused.err.find("(use --force to do it anyway)"), std::string::npos) << refused.err;
            EXPECT_TRUE(ReadFile(name) == killed) << command;
        }

        const auto found = Run({"recover", "--find-boundary", "-p", passwordFile, name});
        EXPECT_EQ(found.status, 0) << found.out << found.err;
        EXPECT_NE(
            found.out.find(encryptedFirst ? ": encrypted under this password up to byte " + std::to_string(boundary)
                                          : ": not encrypted up to byte " + std::to_string(boundary)),
            std::string::npos)
            << found.out;
        EXPECT_TRUE(ReadFile(name) == killed);  // nothing written

        const auto forced = Run({"decrypt", "--force", "-q", "-p", passwordFile, name});
        EXPECT_EQ(forced.status, 0) << forced.err;
        EXPECT_TRUE(ReadFile(name) == ViaApplication(killed));
        std::filesystem::remove(name);
    }
}

// Data that looks random everywhere cannot show where a command stopped:
// random bytes and a gzip file killed part-way are never called partly
// encrypted, check says what its start tells and that the rest cannot tell,
// and recover --find-boundary says it cannot find the boundary.
TEST_F(CliGuardKilled, RandomAndCompressedFilesKilledPartWayGiveNoFalseClaim) {
    const std::string random = test::PatternBytes(8 * kFileCommandChunk, 77);
    const std::string gzip = test::GzipOf(random);
    struct Row {
        const char* label;
        std::string content;
        std::string check;  // what check says, after the name
        int status;
    };
    const Row rows[] = {
        {"random.bin", random, ": not recognised either way (wrong password, or a type not known)", 1},
        {"archive.gz", gzip, "; the rest looks random either way, so a part not encrypted would not show)", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const std::string name = File(row.label, row.content);
        test::HeldRun run({"encrypt", "-q", "-p", passwordFile, name}, {test::StopAt({3 * kFileCommandChunk})},
                          "/dev/null");
        ASSERT_TRUE(run.WaitUntilStopped());
        run.Signal(SIGKILL);
        ASSERT_EQ(run.Wait(), 128 + SIGKILL);
        // Without its journal, as a program without one leaves it.
        for (const std::string& journal : test::JournalsIn(dir.Root())) std::filesystem::remove(journal);
        const auto check = Run({"check", "-p", passwordFile, name});
        EXPECT_EQ(check.status, row.status) << check.out;
        EXPECT_NE(check.out.find(row.check), std::string::npos) << check.out;
        EXPECT_EQ(check.out.find("partly"), std::string::npos) << check.out;
        const auto found = Run({"recover", "--find-boundary", "-p", passwordFile, name});
        EXPECT_EQ(found.status, 1) << found.out;
        EXPECT_NE(found.out.find(name + ": cannot find a boundary: "), std::string::npos) << found.out;
    }
}

// Files of every type the guard counts, each made by the program that makes
// such files: encrypting one goes ahead, encrypting it again is refused and
// leaves it encrypted, and decrypting the plain file is refused. A row whose
// program is not installed is skipped and named.
TEST_F(CliGuard, RealFilesOfEveryCountedTypeMadeByTheirPrograms) {
    struct Row {
        const char* name;
        const char* program;  // the program that makes it
        const char* making;   // a bash script that makes the file `name` in the current folder
    };
    // A 4 x 4 picture (SVG and PPM), a second of sound (WAV) and a page of text to start from.
    const char* sources =
        "printf '<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
        "<rect width=\"4\" height=\"2\" fill=\"red\"/></svg>' > ../picture.svg && "
        "{ printf 'P6\\n4 4\\n255\\n'; for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16; do printf '\\340\\100\\040'; "
        "done; } > ../picture.ppm && seq 1 500 > ../numbers.txt";
    const Row rows[] = {
        {"picture.png", "rsvg-convert", "rsvg-convert ../picture.svg -o picture.png"},
        {"document.pdf", "rsvg-convert", "rsvg-convert -f pdf ../picture.svg -o document.pdf"},
        {"photo.jpg", "cjpeg", "cjpeg ../picture.ppm > photo.jpg"},
        {"picture.gif", "gif2rgb",
         "tail -c 48 ../picture.ppm > ../picture.rgb && gif2rgb -1 -s 4 4 ../picture.rgb > picture.gif"},
        {"picture.webp", "cwebp",
         "rsvg-convert ../picture.svg -o ../webp.png && cwebp -quiet ../webp.png -o picture.webp"},
        {"picture.tif", "ppm2tiff", "ppm2tiff ../picture.ppm picture.tif"},
        {"picture.heic", "heif-enc",
         "rsvg-convert ../picture.svg -o ../heic.png && heif-enc -q 50 ../heic.png -o picture.heic > /dev/null"},
        {"picture.avif", "avifenc",
         "rsvg-convert ../picture.svg -o ../avif.png && avifenc ../avif.png picture.avif > /dev/null"},
        {"archive.zip", "zip", "zip -q archive.zip ../numbers.txt"},
        {"book.epub", "zip",
         "mkdir -p ../book/META-INF && cd ../book && printf application/epub+zip > mimetype && "
         "printf '<?xml version=\"1.0\"?><container version=\"1.0\" "
         "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"/>' > META-INF/container.xml && "
         "zip -q -X0 ../made/book.epub mimetype && zip -q -Xr9D ../made/book.epub META-INF"},
        {"classes.jar", "jar", "jar cf classes.jar ../numbers.txt"},
        {"numbers.gz", "gzip", "gzip -c ../numbers.txt > numbers.gz"},
        {"numbers.bz2", "bzip2", "bzip2 -c ../numbers.txt > numbers.bz2"},
        {"numbers.xz", "xz", "xz -c ../numbers.txt > numbers.xz"},
        {"numbers.zst", "zstd", "zstd -q -c ../numbers.txt > numbers.zst"},
        {"numbers.7z", "7zz", "7zz a -bd numbers.7z ../numbers.txt > /dev/null"},
        {"numbers.tar", "tar", "tar cf numbers.tar ../numbers.txt"},
        {"program", "cc", "printf 'int main(void) { return 0; }\\n' > ../main.c && cc ../main.c -o program"},
        {"program.exe", "x86_64-w64-mingw32-gcc",
         "printf 'int main(void) { return 0; }\\n' > ../main.c && x86_64-w64-mingw32-gcc ../main.c -o program.exe"},
        {"notes.sqlite", "sqlite3",
         "sqlite3 notes.sqlite 'create table notes(line text); insert into notes values (\"milk\"), (\"bread\");'"},
        {"tone.wav", "sox", "sox -n -r 8000 -c 1 tone.wav synth 0.2 sine 440"},
        {"tone.aiff", "sox", "sox -n -r 8000 -c 1 tone.aiff synth 0.2 sine 440"},
        {"tone.flac", "sox", "sox -n -r 8000 -c 1 tone.flac synth 0.2 sine 440"},
        {"tone.ogg", "sox", "sox -n -r 8000 -c 1 tone.ogg synth 0.2 sine 440"},
        {"tone.mp3", "lame",
         "sox -n -r 8000 -c 1 ../tone.wav synth 0.2 sine 440 && lame --silent --tt Tone ../tone.wav tone.mp3"},
        {"tone.mka", "mkvmerge",
         "sox -n -r 8000 -c 1 ../tone.ogg synth 0.2 sine 440 && mkvmerge -q -o tone.mka ../tone.ogg"},
        {"tone.webm", "mkvmerge",
         "sox -n -r 8000 -c 1 ../tone.ogg synth 0.2 sine 440 && mkvmerge -q --webm -o tone.webm ../tone.ogg"},
        {"tone.m4a", "ffmpeg", "ffmpeg -v error -f lavfi -i sine=d=0.2 tone.m4a"},
        {"clip.mp4", "ffmpeg", "ffmpeg -v error -f lavfi -i testsrc=d=0.2:s=16x16 -pix_fmt yuv420p clip.mp4"},
        {"clip.mov", "ffmpeg", "ffmpeg -v error -f lavfi -i testsrc=d=0.2:s=16x16 clip.mov"},
        {"clip.avi", "ffmpeg", "ffmpeg -v error -f lavfi -i testsrc=d=0.2:s=16x16 clip.avi"},
        {"clip.3gp", "ffmpeg", "ffmpeg -v error -f lavfi -i testsrc=d=0.2:s=176x144 -c:v h263 clip.3gp"},
        {"ascii.txt", "cat", "cat ../numbers.txt > ascii.txt"},
        {"utf8.txt", "printf",
         "printf 'Gr\\303\\274\\303\\237e aus K\\303\\266ln, der Dom und der Rhein.\\n' > utf8.txt"},
        // What Notepad saves as "Unicode" (little-endian with its mark), and big-endian.
        {"utf16.txt", "iconv", "head -c 200 ../numbers.txt | iconv -f UTF-8 -t UTF-16 > utf16.txt"},
        {"utf16be.txt", "iconv",
         "{ printf '\\376\\377'; head -c 200 ../numbers.txt | iconv -f UTF-8 -t UTF-16BE; } > utf16be.txt"},
    };
    ASSERT_EQ(Shell("mkdir made && cd made && " + std::string(sources)).status, 0);
    std::vector<std::string> made, skipped;
    for (const Row& row : rows) {
        if (Shell(std::string("command -v ") + row.program + " > /dev/null").status != 0) {
            skipped.push_back(std::string(row.name) + " (no " + row.program + ")");
            continue;
        }
        const auto result = Shell(std::string("cd made && ") + row.making);
        ASSERT_EQ(result.status, 0) << row.name << ": " << result.err;
        made.push_back(dir.Path("made/" + std::string(row.name)));
    }
    if (!skipped.empty()) {
        std::string rowsSkipped;
        for (const std::string& name : skipped)
            rowsSkipped += " " + name;
        std::printf("skipped, their programs are not installed:%s\n", rowsSkipped.c_str());
    }
    for (const std::string& file : made) {
        SCOPED_TRACE(file);
        const std::string plain = ReadFile(file);
        ASSERT_FALSE(plain.empty());
        auto result = Run({"encrypt", "-p", passwordFile, file});
        EXPECT_EQ(result.status, 0) << result.err;
        const std::string encrypted = ReadFile(file);
        EXPECT_EQ(encrypted, ViaApplication(plain));

        result = Run({"encrypt", "-p", passwordFile, file});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(" looks encrypted under this password already"), std::string::npos) << result.err;
        EXPECT_EQ(ReadFile(file), encrypted) << "refused, it stays encrypted";

        WriteFile(file, plain);
        result = Run({"decrypt", "-p", passwordFile, file});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(" does not look encrypted under this password"), std::string::npos) << result.err;
        EXPECT_EQ(ReadFile(file), plain) << "refused, it stays plain";
    }
}

TEST_F(CliGuard, CheckSaysWhatEachFileIsAndWritesNothing) {
    const auto plain = Snapshot();
    auto result = Run(Command({"check", "-p", passwordFile}));
    EXPECT_EQ(result.status, 1);  // some cannot be told
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Snapshot(), plain);
    std::string expected;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (fixtures[i].content.empty())
            expected += names[i] + ": empty, the same encrypted or not\n";
        else if (fixtures[i].tellable)
            expected += names[i] + ": not encrypted (...)\n";
        else
            expected += names[i] + ": not recognised either way (wrong password, or a type not known)\n";
    }
    // The descriptions are libmagic's: each line up to its opening parenthesis, then its end.
    const auto shape = [](const std::string& out) {
        std::string shaped, line;
        for (std::size_t start = 0; start < out.size();) {
            const std::size_t end = out.find('\n', start);
            line = out.substr(start, end - start);
            start = end + 1;
            const std::size_t open = line.find(" (");
            if (open != std::string::npos && line.ends_with(")") && line.find(": not encrypted (") != std::string::npos)
                line = line.substr(0, open) + " (...)";
            shaped += line + "\n";
        }
        return shaped;
    };
    EXPECT_EQ(shape(result.out), expected);
    EXPECT_NE(result.out.find("image.png: not encrypted (PNG image data, 1 x 1"), std::string::npos) << result.out;

    // Encrypted, the tellable ones say what they decrypt to, and alone they exit 0.
    ASSERT_EQ(Run(Command({"encrypt", "-q", "-p", passwordFile})).status, 0);
    std::vector<std::string> tellable{"check", "-p", passwordFile};
    for (std::size_t i = 0; i < names.size(); ++i)
        if (fixtures[i].tellable) tellable.push_back(names[i]);
    result = Run(tellable);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.find(names[0] + ": encrypted under this password (decrypts to PNG image data"), 0u)
        << result.out;
    EXPECT_NE(result.out.find(names[1] + ": encrypted under this password (decrypts to PDF document, version 1.7"),
              std::string::npos);
}

TEST_F(CliGuard, PasswordListNamesTheLineOfTheRightPassword) {
    std::string list;
    for (int line = 1; line <= 1000; ++line)
        list += line == 734 ? "secret\n" : "wrong password " + std::to_string(line) + "\r\n";
    list += "caf\xe9 not UTF-8\n";  // line 1001, after the right one: Latin-1, not UTF-8
    const std::string listFile = File("list.txt", list);
    ASSERT_EQ(Run({"encrypt", "-q", "-p", passwordFile, names[1]}).status, 0);  // the PDF, under "secret"

    // The PDF, the PNG still plain and the random bytes: one of each answer.
    auto result = Run({"check", "--password-list", listFile, names[1], names[0], names[6]});
    EXPECT_EQ(result.status, 1);  // the random bytes cannot be told
    EXPECT_EQ(result.out.find(names[1] + ": encrypted under the password on line 734 of " + listFile +
                              " (decrypts to PDF document, version 1.7"),
              0u)
        << result.out;
    EXPECT_NE(result.out.find("\n" + names[0] + ": not encrypted (PNG image data"), std::string::npos);
    EXPECT_NE(result.out.find("\n" + names[6] + ": not recognised under any of the 1001 passwords"), std::string::npos);
    EXPECT_EQ(result.err, "norvane-cli: warning: line 1001 of " + listFile + " is not UTF-8 text; skipped\n");
    EXPECT_EQ((result.out + result.err).find("secret"), std::string::npos) << "never the password";

    // From standard input, the encrypted file alone: its answer is known.
    result = Run({"check", "--password-list", "-", names[1]}, list);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("line 734 of standard input"), std::string::npos) << result.out;
}

// The list is read as a password file is, whatever editor saved it: UTF-16
// with its byte-order mark (as Notepad saves "Unicode"), UTF-8 with one, and
// lines ended by "\r\n", "\n" or a lone "\r". The lines are counted as
// lines of text, and a line that cannot be a password is named by its number.
TEST_F(CliGuard, PasswordListsInEveryEncodingOfAPasswordFile) {
    ASSERT_EQ(Run({"encrypt", "-q", "-p", passwordFile, names[1]}).status, 0);  // the PDF, under "secret"
    // Line 2 holds U+0101, which Windows-1252 lacks; line 3 is the password.
    File("list.txt", "wrong password 1\r\ncaf\xC3\xA9 \xC4\x81\nsecret\nwrong password 4\n");
    struct Encoding {
        const char* what;
        const char* script;  // makes "list" from list.txt
    };
    const Encoding encodings[] = {
        {"UTF-16 as iconv writes it", "iconv -f UTF-8 -t UTF-16 list.txt >list"},
        {"UTF-16LE with its mark", "{ printf '\\377\\376'; iconv -f UTF-8 -t UTF-16LE list.txt; } >list"},
        {"UTF-16BE with its mark", "{ printf '\\376\\377'; iconv -f UTF-8 -t UTF-16BE list.txt; } >list"},
        {"UTF-8 with its mark", "{ printf '\\357\\273\\277'; cat list.txt; } >list"},
        {"lone CRs", "tr -d '\\r' <list.txt | tr '\\n' '\\r' >list"},
        {"UTF-16 with lone CRs", "tr -d '\\r' <list.txt | tr '\\n' '\\r' | iconv -f UTF-8 -t UTF-16 >list"},
    };
    for (const Encoding& encoding : encodings) {
        ASSERT_EQ(Shell(encoding.script).status, 0) << encoding.what;
        const auto result = Shell("$CLI check --password-list list " + test::Quote(names[1]));
        EXPECT_EQ(result.status, 0) << encoding.what << ": " << result.err;
        EXPECT_EQ(result.out.find(names[1] + ": encrypted under the password on line 3 of list (decrypts to PDF"), 0u)
            << encoding.what << ": " << result.out;
        EXPECT_EQ(result.err, "norvane-cli: warning: line 2 of list holds a character outside Windows-1252; skipped\n")
            << encoding.what;
    }
    // A list that is no text as a whole is refused as a password file would be.
    File("list", std::string("s\0e\0c\0r\0e\0t\0\n\0", 14));
    auto result = Shell("$CLI check --password-list list " + test::Quote(names[1]));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.find("norvane-cli: the password list in file list holds a zero byte: it looks like UTF-16 "
                              "without a byte-order mark"),
              0u)
        << result.err;
    File("list", "\xFF\xFE"
                 "abc");
    result = Shell("$CLI check --password-list list " + test::Quote(names[1]));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "norvane-cli: the password list in file list begins with UTF-16's byte-order mark but is not UTF-16 "
              "text\n");
}

TEST_F(CliGuard, CheckUsageErrors) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {{"check", "-p", "pw"}, "norvane-cli: no FILE given"},
        {{"check", "-p", "pw", "-"}, "norvane-cli: check reads named files; - (standard input) cannot be checked"},
        {{"check", "-p", "pw", "--password-list", "list", "a"},
         "norvane-cli: --password-list and --password-file cannot be given together"},
        {{"check", "--raw-password", "a"},
         "norvane-cli: --raw-password needs --password-file, --password-fd, --password-env, --askpass or --password-list"},
    };
    for (const Case& c : cases) {
        const auto result = Run(c.arguments);
        EXPECT_EQ(result.status, 2) << c.message;
        EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
    }
    const auto help = Run({"encrypt", "--help"});
    EXPECT_NE(help.out.find("encrypt a FILE that looks encrypted\n"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace norvane
