// The queue of a batch, its outcomes and its summary.
#include "app/desktop/file_batch.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "norvane/core/quoted_name.h"

namespace norvane {
namespace {

constexpr std::size_t kNamed = 10;  // files named in the summary at most; the rest are counted

std::string Files(int count) {
    return std::to_string(count) + (count == 1 ? " file" : " files");
}

std::int64_t SizeOf(const std::string& name) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(name, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

}  // namespace

TFileBatch::TFileBatch(TProcessAction action, const std::vector<std::string>& names) : FAction(action) {
    Add(names);
}

void TFileBatch::Add(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const bool waiting = std::any_of(FFiles.begin() + static_cast<std::ptrdiff_t>(FAt), FFiles.end(),
                                         [&](const TFile& file) { return file.name == name; });
        if (!waiting) FFiles.push_back({name, SizeOf(name), TOutcome::Untouched, {}});
    }
}

std::optional<std::string> TFileBatch::Next() {
    if (FStopped || FAt >= FFiles.size()) return std::nullopt;
    return FFiles[FAt++].name;
}

bool TFileBatch::Answer(TEachChoice choice) {
    if (choice == TEachChoice::YesToAll) FStanding = true;
    if (choice == TEachChoice::NoToAll) FStanding = false;
    return choice == TEachChoice::Yes || choice == TEachChoice::YesToAll;
}

void TFileBatch::Set(TOutcome outcome, std::string reason) {
    if (FAt == 0) return;
    FFiles[FAt - 1].outcome = outcome;
    FFiles[FAt - 1].reason = std::move(reason);
}

void TFileBatch::Done() {
    Set(TOutcome::Done);
}

void TFileBatch::Failed(const std::string& reason) {
    Set(TOutcome::Failed, reason);
}

void TFileBatch::Skipped() {
    Set(TOutcome::Skipped);
}

void TFileBatch::Cancelled() {
    Set(TOutcome::Cancelled);
    FStopped = true;
}

void TFileBatch::Stop() {
    Set(TOutcome::Untouched);
    FStopped = true;
}

std::int64_t TFileBatch::SizeBefore() const {
    std::int64_t before = 0;
    for (std::size_t i = 0; i + 1 < FAt; ++i)
        before += FFiles[i].size;
    return before;
}

std::int64_t TFileBatch::Size() const {
    return FAt == 0 ? 0 : FFiles[FAt - 1].size;
}

std::int64_t TFileBatch::TotalSize() const {
    std::int64_t all = 0;
    for (const TFile& file : FFiles)
        all += file.size;
    return all;
}

int TFileBatch::Counted(TOutcome outcome) const {
    return static_cast<int>(
        std::count_if(FFiles.begin(), FFiles.end(), [&](const TFile& file) { return file.outcome == outcome; }));
}

int TFileBatch::DoneCount() const {
    return Counted(TOutcome::Done);
}

bool TFileBatch::AnyOutcome() const {
    return std::any_of(FFiles.begin(), FFiles.end(), [](const TFile& file) { return file.outcome != TOutcome::Untouched; });
}

bool TFileBatch::SummaryIsError() const {
    return Counted(TOutcome::Failed) > 0;
}

std::string TFileBatch::Summary() const {
    const int failed = Counted(TOutcome::Failed), skipped = Counted(TOutcome::Skipped);
    std::string text = Files(DoneCount()) + (FAction == actEncipher ? " encrypted" : " decrypted");
    if (failed > 0) text += ", " + std::to_string(failed) + " failed";
    if (skipped > 0) text += ", " + std::to_string(skipped) + " skipped";
    const auto cancelled = std::find_if(FFiles.begin(), FFiles.end(),
                                        [](const TFile& file) { return file.outcome == TOutcome::Cancelled; });
    if (cancelled != FFiles.end()) text += ", then cancelled";
    text += failed > 0 ? ":" : ".";
    std::size_t named = 0;
    for (const TFile& file : FFiles)
        if (file.outcome == TOutcome::Failed && named++ < kNamed) text.append("\n").append(QuotedName(file.name)).append(": ").append(file.reason);
    if (named > kNamed) text += "\nand " + std::to_string(named - kNamed) + " more";
    if (skipped > 0) {
        std::string names;
        std::size_t listed = 0;
        for (const TFile& file : FFiles)
            if (file.outcome == TOutcome::Skipped && listed++ < kNamed)
                names.append(listed == 1 ? "" : ", ").append(QuotedName(file.name));
        if (listed > kNamed) names += " and " + std::to_string(listed - kNamed) + " more";
        text += "\nSkipped as answered: " + names + ".";
    }
    if (cancelled != FFiles.end()) {
        const int after = static_cast<int>(std::count_if(cancelled + 1, FFiles.end(), [](const TFile& file) {
            return file.outcome == TOutcome::Untouched;
        }));
        text += "\nCancelled - " + QuotedName(cancelled->name) + " was left unchanged";
        text += after > 0 ? ", and the " + Files(after) + " after it " + (after == 1 ? "was" : "were") + " not touched."
                          : ".";
    } else if (FStopped) {
        const int left = Counted(TOutcome::Untouched);
        if (left > 0) text += "\n" + Files(left) + (left == 1 ? " was" : " were") + " not touched.";
    }
    return text;
}

int BatchPercent(int number, int count, std::int64_t before, std::int64_t size, std::int64_t all, std::int64_t done,
                 std::int64_t total) {
    const double part = total > 0 ? std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0) : 0.0;
    double whole = 0;
    if (all > 0)
        whole = (static_cast<double>(before) + part * static_cast<double>(size)) / static_cast<double>(all);
    else if (count > 0)
        whole = (number - 1 + part) / count;
    return std::clamp(static_cast<int>(whole * 100), 0, 100);
}

}  // namespace norvane
