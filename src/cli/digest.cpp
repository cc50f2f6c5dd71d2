// digest: one line per input in the form of the coreutils checksum tools
// ("DIGEST  NAME", "-" for standard input, odd names escaped), and --check,
// which verifies such a list as they do.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/secret_input.h"
#include "cli/system.h"
#include "norvane/core/quoted_name.h"
#include "norvane/core/string_format.h"
#include "norvane/managers/algorithm_registry.h"
#include "norvane/platform/file_stream.h"

namespace norvane::cli {
namespace {

constexpr std::size_t kMaxSumFile = 64 << 20;

// Feeds standard input to the hash; a failed read is an error, never the end.
void HashStandardInput(THash& hash) {
    SecureBytes buffer(64 * 1024);
    for (;;) {
        const std::size_t n = ReadSome(kStandardInput, buffer.data(), buffer.size(), "standard input");
        if (n == 0) return;
        hash.Update(buffer.data(), static_cast<std::int64_t>(n));
    }
}

void HashFile(THash& hash, const std::string& name) {
    TFileStream file(name, TFileOpenMode::ReadShared);
    SecureBytes buffer(64 * 1024);
    for (;;) {
        const std::int64_t n = file.Read(buffer.data(), static_cast<std::int64_t>(buffer.size()));
        if (n <= 0) return;
        hash.Update(buffer.data(), n);
    }
}

// The digest of an input ("-": standard input) as bytes.
std::string DigestOf(const THashClass& hashClass, const std::string& input) {
    TRef<THash> hash(hashClass.Create(nullptr));
    hash->Start();
    if (input == "-")
        HashStandardInput(*hash);
    else
        HashFile(*hash, input);
    hash->Finish();
    return std::string(reinterpret_cast<const char*>(hash->DigestBytes()),
                       static_cast<std::size_t>(hash->DigestSize()));
}

// A name as the checksum tools print it: with a backslash in front when
// `escapeWhen` occurs in it, and then backslash, line feed and carriage return escaped.
std::string PrintedName(const std::string& name, const char* escapeWhen, bool& escaped) {
    escaped = name.find_first_of(escapeWhen) != std::string::npos;
    if (!escaped) return name;
    std::string printed;
    for (char c : name) {
        if (c == '\\')
            printed += "\\\\";
        else if (c == '\n')
            printed += "\\n";
        else if (c == '\r')
            printed += "\\r";
        else
            printed += c;
    }
    return printed;
}

// The escapes undone, or none for an unknown escape.
std::optional<std::string> Unescaped(std::string_view text) {
    std::string name;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            name += text[i];
            continue;
        }
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
            case '\\':
                name += '\\';
                break;
            case 'n':
                name += '\n';
                break;
            case 'r':
                name += '\r';
                break;
            default:
                return std::nullopt;
        }
    }
    return name;
}

struct TListedDigest {
    std::string digest;  // as bytes
    std::string name;
};

// One line of a checksum list: [\]DIGEST, a blank, then " " or "*", then the name.
std::optional<TListedDigest> ParseLine(std::string_view line, std::size_t digestLength, std::int32_t format) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    const bool escaped = !line.empty() && line.front() == '\\';
    if (escaped) line.remove_prefix(1);
    if (line.size() < digestLength + 3) return std::nullopt;
    const char blank = line[digestLength], mark = line[digestLength + 1];
    if ((blank != ' ' && blank != '\t') || (mark != ' ' && mark != '*')) return std::nullopt;
    TListedDigest listed;
    // Hexadecimal digests are read in either case, as the checksum tools read them.
    std::string text(line.substr(0, digestLength));
    for (char& c : text)
        c = static_cast<char>(format == fcHexLower   ? std::tolower(static_cast<unsigned char>(c))
                              : format == fcHex ? std::toupper(static_cast<unsigned char>(c))
                                                    : c);
    try {
        const SecureString bytes = TextToBytes(text, format);
        listed.digest.assign(bytes.data(), bytes.size());
    } catch (const Exception&) {
        return std::nullopt;
    }
    std::string_view name = line.substr(digestLength + 2);
    // A zero byte ends the name, as in the checksum tools; a name written with
    // escapes may hold none.
    if (!escaped) {
        listed.name = name.substr(0, name.find('\0'));
        return listed;
    }
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    const auto unescaped = Unescaped(name);
    if (!unescaped) return std::nullopt;
    listed.name = *unescaped;
    return listed;
}

std::string Count(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

int CheckList(const THashClass& hashClass, std::int32_t format, const std::string& sumFile) {
    const SecureString list = sumFile == "-" ? ReadSecretDescriptor(kStandardInput, "list", kMaxSumFile)
                                             : ReadSecretFile(sumFile, "list", kMaxSumFile);
    const std::size_t digestLength =
        BytesToText(std::string(static_cast<std::size_t>(hashClass.DigestSize), '\0'), format).size();
    std::size_t lineNumber = 0, checked = 0, malformed = 0, unreadable = 0, mismatched = 0;
    std::string_view rest = list.view();
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const auto listed = ParseLine(line, digestLength, format);
        if (!listed) {
            Complain(QuotedName(sumFile) + ": " + std::to_string(lineNumber) + ": improperly formatted line");
            ++malformed;
            continue;
        }
        ++checked;
        bool escaped = false;
        const std::string printed = PrintedName(listed->name, "\n", escaped);
        std::string verdict = "OK";
        try {
            if (DigestOf(hashClass, listed->name) != listed->digest) {
                verdict = "FAILED";
                ++mismatched;
            }
        } catch (const Exception& e) {
            Complain(e.MessageWithReason());
            verdict = "FAILED open or read";
            ++unreadable;
        }
        std::string report(escaped ? 1 : 0, '\\');
        report.append(printed).append(": ").append(verdict).append("\n");
        WriteText(stdout, report);
    }
    if (checked == 0) {
        Complain(QuotedName(sumFile) + ": no properly formatted lines found");
        return kFailure;
    }
    if (malformed) Warn(Count(malformed, "line is", "lines are") + " improperly formatted");
    if (unreadable) Warn(Count(unreadable, "listed file", "listed files") + " could not be read");
    if (mismatched) Warn(Count(mismatched, "computed digest", "computed digests") + " did NOT match");
    return malformed + unreadable + mismatched == 0 ? kSuccess : kFailure;
}

}  // namespace

int RunDigest(const TInvocation<TDigestOptions>& invocation) {
    const TDigestOptions& options = invocation.Options();
    const THashClass& hashClass = *HashRegistry().FindAlgorithm(*options.hash);
    const std::int32_t format = options.format.value_or(fcHexLower);
    std::vector<std::string> inputs = invocation.Operands();
    if (options.check) {
        if (!inputs.empty())
            throw UsageError("--check reads its files from SUMFILE and takes no FILE", &invocation.Command());
        if (format != fcHex && format != fcHexLower && format != fcMime64)
            throw UsageError("--check reads digests in hex, hexl or base64 only", &invocation.Command());
        return CheckList(hashClass, format, *options.check);
    }
    if (inputs.empty()) inputs.push_back("-");

    int status = kSuccess;
    for (const std::string& input : inputs) {
        std::string digest;
        try {
            digest = DigestOf(hashClass, input);
        } catch (const Exception& e) {
            Complain(e.MessageWithReason());
            status = kFailure;
            continue;
        }
        bool escaped = false;
        const std::string printed = PrintedName(input, "\\\n\r", escaped);
        const SecureString text = BytesToText(digest, format);
        std::string line(escaped ? 1 : 0, '\\');
        line.append(text.view()).append("  ").append(printed).append("\n");
        WriteText(stdout, line);
    }
    return status;
}

}  // namespace norvane::cli
