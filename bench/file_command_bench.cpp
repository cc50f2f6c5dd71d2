// The file command: a 64 MiB file through the literal four manager runs and
// through the product's one-pass command, the second command of a session
// against its first, a batch of 32 files of 1 MiB under one password against
// one such file, and the restore after a cancel at 90 % of a 200 MiB file
// with and without the kept key stream.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>

#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/rewrite_queue.h"
#include "norvane/app/startup.h"
#include "norvane/app/session.h"

namespace {

using namespace norvane;

// The start-up registration, once, before any session loads its components.
void RegisterOnce() {
    static const bool registered = (RegisterStartup(), true);
    (void)registered;
}

// A session keyed from one password, once per process.
TSession& Session() {
    RegisterOnce();
    static TSession session("benchmark password");
    return session;
}

std::string MakeFile(const std::string& name, std::size_t size) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::vector<char> data(size);
    std::mt19937 random(7);
    for (char& byte : data)
        byte = static_cast<char>(random());
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(size));
    return path;
}

constexpr std::size_t kLarge = 64 << 20;
constexpr std::size_t kSmall = 1 << 20;

void FourManagerRuns(benchmark::State& state) {
    const std::string name = MakeFile("norvane-bench-four-runs", kLarge);
    for (auto _ : state)
        for (TCipherManager* manager : Session().CommandOrder())
            manager->EncipherFile(name, name);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLarge));
    ::unlink(name.c_str());
}
BENCHMARK(FourManagerRuns)->Name("file/64MiB/four-runs")->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The first command of a session, which generates the stream (and keeps it).
void FileCommand(benchmark::State& state) {
    RegisterOnce();
    const std::string name = MakeFile("norvane-bench-command", kLarge);
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<TSession>("benchmark password");
        state.ResumeTiming();
        session->TransformInPlace(name, actEncipher);
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLarge));
    ::unlink(name.c_str());
}
BENCHMARK(FileCommand)->Name("file/64MiB/command")->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

double SecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The second command in one session against the first: the stream is kept.
void SecondCommand(benchmark::State& state) {
    RegisterOnce();
    const std::string name = MakeFile("norvane-bench-second", kLarge);
    double first = 0, second = 0;
    for (auto _ : state) {
        TSession session("benchmark password");
        first += SecondsOf([&] { session.TransformInPlace(name, actEncipher); });
        const double again = SecondsOf([&] { session.TransformInPlace(name, actDecipher); });
        second += again;
        state.SetIterationTime(again);
    }
    state.counters["first_ms"] = 1000 * first / static_cast<double>(state.iterations());
    state.counters["second_ms"] = 1000 * second / static_cast<double>(state.iterations());
    ::unlink(name.c_str());
}
BENCHMARK(SecondCommand)->Name("file/64MiB/second")->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// A batch as the command-line tool runs it: one key stream, kept; each file
// flushed while the next ones are transformed, a few flushes at once, and
// done once its flush is over.
void Batch(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(MakeFile("norvane-bench-batch-" + std::to_string(i), kSmall));
    RegisterOnce();
    for (auto _ : state) {
        TSession session("benchmark password");
        TRewriteQueue flushing(kBatchFlushesAtOnce, [](const std::string&, const Exception* failure) {
            if (failure) throw *failure;
        });
        for (const std::string& name : names) {
            auto started = session.StartInPlace(name, actEncipher);
            flushing.FinishFlushed();
            flushing.Add(std::move(started), name);
        }
        flushing.FinishAll();
    }
    for (const std::string& name : names)
        ::unlink(name.c_str());
}
BENCHMARK(Batch)->Name("batch/1MiB")->Arg(1)->Arg(32)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// Cancels at 90 % and notes when.
class TCancelAt : public TFileCommandObserver {
public:
    bool Progress(std::int64_t done, std::int64_t total) override {
        if (done * 10 < total * 9) return true;
        cancelled = std::chrono::steady_clock::now();
        return false;
    }
    std::chrono::steady_clock::time_point cancelled;
};

// Cancel at 90 % of a 200 MiB file, the first command of a session: the time
// from the cancel to the file being whole again (on the disk), without the
// kept stream (budget 0, as before) and with it.
void CancelRestore(benchmark::State& state) {
    RegisterOnce();
    const std::string name = MakeFile("norvane-bench-cancel", 200 << 20);
    for (auto _ : state) {
        TSession session("benchmark password");
        if (state.range(0) == 0) session.KeepKeyStream(0);
        TCancelAt observer;
        session.TransformInPlace(name, actEncipher, &observer);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - observer.cancelled).count());
    }
    ::unlink(name.c_str());
}
BENCHMARK(CancelRestore)->Name("cancel/200MiB/kept")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
