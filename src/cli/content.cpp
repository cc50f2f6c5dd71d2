// The guard as encrypt and decrypt apply it, file by file.
#include "cli/content.h"

#include "app/content_guard.h"
#include "app/content_survey.h"
#include "cli/cli.h"

namespace norvane::cli {

std::optional<std::string> GuardRefusal(TSession& session, TStream& file, const std::string& name, bool encrypt) {
    static bool warned = false;
    TContentRecogniser* recogniser = nullptr;
    try {
        recogniser = &SystemRecogniser();
    } catch (const Exception& e) {
        if (!std::exchange(warned, true))
            Warn(e.MessageWithReason() + "; files are rewritten without looking at what they hold");
        return std::nullopt;
    }
    const auto objection =
        GuardObjection(session, file, name, encrypt ? actEncipher : actDecipher, *recogniser, kResolveKeyStream);
    if (!objection) return std::nullopt;
    return *objection + " (use --force to do it anyway)";
}

}  // namespace norvane::cli
