// The file command: a 64 MiB file through the literal four manager runs and
// through the product's one-pass command; a batch of 32 files of 1 MiB under
// one password against one such file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/session.h"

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

void FileCommand(benchmark::State& state) {
    const std::string name = MakeFile("norvane-bench-command", kLarge);
    for (auto _ : state)
        Session().TransformInPlace(name, actEncipher);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLarge));
    ::unlink(name.c_str());
}
BENCHMARK(FileCommand)->Name("file/64MiB/command")->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

// A batch as the command-line tool runs it: one key stream, its first bytes kept.
void Batch(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(MakeFile("norvane-bench-batch-" + std::to_string(i), kSmall));
    RegisterOnce();
    for (auto _ : state) {
        TSession session("benchmark password");
        session.KeepKeyStream(count > 1 ? kSmall : 0);
        for (const std::string& name : names)
            session.TransformInPlace(name, actEncipher);
    }
    for (const std::string& name : names)
        ::unlink(name.c_str());
}
BENCHMARK(Batch)->Name("batch/1MiB")->Arg(1)->Arg(32)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
