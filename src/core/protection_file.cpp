// The file run: decides between in place and a separate destination, opens
// the streams under the sharing rules, and closes them on every path.
#include <memory>

#include "norvane/core/ansi_text.h"
#include "norvane/core/protection.h"
#include "norvane/platform/file_stream.h"
#include "norvane/platform/file_system.h"

namespace norvane {
namespace {

// Names that designate the file to be rewritten in place: equal byte for
// byte, or equal regardless of case where file names ignore it; otherwise
// equal regardless of case and leading to the same file. Where names ignore
// case, two names that lead to one file also designate it.
bool NamesSameFile(const std::string& source, const std::string& destination) {
    if (source == destination) return true;
    const auto sameFile = [&] {
        const auto a = IdentityOfFile(source);
        const auto b = IdentityOfFile(destination);
        return a && b && *a == *b;
    };
    if (kFileNamesIgnoreCase) return AnsiSameText(source, destination) || sameFile();
    return AnsiSameText(source, destination) && sameFile();
}

}  // namespace

void TProtection::ProcessFile(const std::string& sourceName, const std::string& destinationName,
                              TProcessAction action) {
    const bool inPlace =
        NamesSameFile(sourceName, destinationName) || (action != actCalculate && TrimBlanks(destinationName).empty());
    if (inPlace) {
        TFileStream file(sourceName, TFileOpenMode::ReadWriteExclusive);
        ProcessStream(&file, &file, file.Size(), action);
        return;
    }

    TFileStream source(sourceName, TFileOpenMode::ReadShared);
    if (action == actCalculate) {
        ProcessStream(&source, &source, source.Size(), action);
        return;
    }
    // Never created over its own source, whatever form of its name it takes.
    TFileStream destination(destinationName, TFileOpenMode::CreateExclusive, source.Identity());
    try {
        ProcessStream(&source, &destination, source.Size(), action);
    } catch (...) {
        try {
            destination.SetSize(destination.Position());
        } catch (const EStreamError&) {
            // the run's own failure is the one to report
        }
        throw;
    }
    destination.SetSize(destination.Position());
}

}  // namespace norvane
