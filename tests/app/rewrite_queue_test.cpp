// The queue of a batch's flushing rewrites: reports in the batch's order as
// each is taken, no more than its depth at once, a rewrite let go during
// another file's pass only when its flush went well, and a failed one
// restored between passes and reported again.
#include "app/rewrite_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace norvane {
namespace {

// A rewrite whose flush the test ends; it notes its name in `finished` when
// it is finished, since the queue lets it go right after.
struct TFakeRewrite : TUnflushedRewrite {
    TFakeRewrite(std::string rewritten, std::vector<std::string>& log) : name(std::move(rewritten)), finished(log) {}
    std::string name;
    std::vector<std::string>& finished;
    bool flushed = false, well = true;
    bool FinishedWell() override { return flushed && well; }
    bool Flushed() override { return flushed; }
    TFileCommandResult Finish(TFileCommandObserver*) override {
        finished.push_back(name);  // waits for the flush, as the real one does
        if (!well) throw EFileCommandError("Cannot write file: Input/output error. The file was left unchanged.");
        return TFileCommandResult::Completed;
    }
};

class RewriteQueue : public ::testing::Test {
protected:
    std::vector<std::string> reports, finished;
    TRewriteQueue queue{2, [this](const std::string& name, const Exception* failure) {
                            reports.push_back(failure ? name + ": " + failure->Message() : name);
                        }};
    TFakeRewrite* Add(const std::string& name) {
        auto rewrite = std::make_unique<TFakeRewrite>(name, finished);
        TFakeRewrite* fake = rewrite.get();
        queue.Add(std::move(rewrite), name);
        return fake;
    }
};

// Each is named as it is taken, whatever the flushes before it are doing: a
// process killed at any point after has named every file it wrote whole.
TEST_F(RewriteQueue, ReportsEachAsItIsTakenInOrderAndKeepsNoMoreThanItsDepth) {
    Add("a");
    EXPECT_EQ(reports, std::vector<std::string>{"a"});
    TFakeRewrite* b = Add("b");
    EXPECT_EQ(reports, (std::vector<std::string>{"a", "b"}));
    b->flushed = true;
    queue.FinishFlushedWell();  // b is done, but a comes first
    queue.FinishFlushed();
    EXPECT_TRUE(finished.empty());
    Add("c");  // full: a is finished first, waiting for its flush
    EXPECT_EQ(finished, std::vector<std::string>{"a"});
    EXPECT_EQ(reports, (std::vector<std::string>{"a", "b", "c"}));
    queue.FinishFlushedWell();  // b now leads
    EXPECT_EQ(finished, (std::vector<std::string>{"a", "b"}));
    queue.FinishAll();
    EXPECT_EQ(finished, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(reports, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(queue.Empty());
}

TEST_F(RewriteQueue, AFailedFlushIsRestoredBetweenPassesOnlyAndSaysSo) {
    TFakeRewrite* a = Add("a");
    a->flushed = true;
    a->well = false;
    queue.FinishFlushedWell();  // during a pass the key stream is busy: no restore now
    EXPECT_TRUE(finished.empty());
    EXPECT_EQ(reports, std::vector<std::string>{"a"});
    queue.FinishFlushed();
    EXPECT_EQ(reports, (std::vector<std::string>{
                           "a", "a: Cannot write file: Input/output error. The file was left unchanged."}));
}

}  // namespace
}  // namespace norvane
