// Finishing the rewrites in order, each as far as its flush allows.
#include "app/rewrite_queue.h"

namespace norvane {

TRewriteQueue::~TRewriteQueue() {
    try {
        FinishAll();
    } catch (const std::exception&) {
        // A report that fails cannot be made again; each rewrite still ends.
    }
}

void TRewriteQueue::Add(std::unique_ptr<TUnflushedRewrite> rewrite, std::string name) {
    while (FRewrites.size() >= FDepth && !FRewrites.empty())
        FinishFirst();
    FReport(name, nullptr);
    FRewrites.push_back({std::move(rewrite), std::move(name)});
}

void TRewriteQueue::FinishFlushedWell() {
    while (!FRewrites.empty() && FRewrites.front().rewrite->FinishedWell())
        FinishFirst();
}

void TRewriteQueue::FinishFlushed() {
    while (!FRewrites.empty() && FRewrites.front().rewrite->Flushed())
        FinishFirst();
}

void TRewriteQueue::FinishAll() {
    while (!FRewrites.empty())
        FinishFirst();
}

void TRewriteQueue::FinishFirst() {
    TEntry entry = std::move(FRewrites.front());
    FRewrites.pop_front();
    try {
        entry.rewrite->Finish();
    } catch (const Exception& e) {
        FReport(entry.name, &e);
    }
}

}  // namespace norvane
