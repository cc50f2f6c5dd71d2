// The rewrites of a batch whose flushes run while later files are
// transformed: several at once, so that the disk takes their flushes
// together. Each is reported in the batch's order as soon as its every byte
// is written (a process killed later has named it), and again when its flush
// fails and the file is restored.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "norvane/app/file_command.h"

namespace norvane {

// The flushes of a batch that run at once: the disk takes them together.
inline constexpr std::size_t kBatchFlushesAtOnce = 4;

class TRewriteQueue {
public:
    // Told of each rewrite as it is taken, in order, with `failure` null: its
    // every byte is written; and told again of one whose flush or check
    // failed, with the failure after which it was restored.
    using TReport = std::function<void(const std::string& name, const Exception* failure)>;

    // At most `depth` rewrites flush at once.
    TRewriteQueue(std::size_t depth, TReport report) : FDepth(depth), FReport(std::move(report)) {}
    // The rewrites left are finished and reported.
    ~TRewriteQueue();
    TRewriteQueue(const TRewriteQueue&) = delete;
    TRewriteQueue& operator=(const TRewriteQueue&) = delete;

    // Takes a written rewrite and reports it; when the queue is full, the
    // earliest is finished first.
    void Add(std::unique_ptr<TUnflushedRewrite> rewrite, std::string name);
    // While another file is transformed (the key stream is busy): lets go of
    // the earliest rewrites whose flushes are over and went well, without waiting.
    void FinishFlushedWell();
    // Between two files: finishes the earliest rewrites whose flushes are
    // over, restoring those whose flush failed, without waiting for the others.
    void FinishFlushed();
    // Finishes every rewrite, waiting for their flushes.
    void FinishAll();
    bool Empty() const { return FRewrites.empty(); }

private:
    void FinishFirst();

    struct TEntry {
        std::unique_ptr<TUnflushedRewrite> rewrite;
        std::string name;
    };
    std::size_t FDepth;
    TReport FReport;
    std::deque<TEntry> FRewrites;
};

}  // namespace norvane
