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

#include "app/application.h"
#include "app/file_command.h"
#include "app/key_chain.h"

namespace {

using namespace norvane;

// The main window's managers keyed from one password, once per process.
struct Registered {
    Registered() { RegisterStartup(); }
};

struct Keyed {
    Keyed() {
        dialog.Password.SetText("benchmark password");
        RunKeyChain(form, dialog);
    }
    std::vector<TCipherManager*> Order() {
        return {&form.CipherManager2, &form.CipherManager3, &form.CipherManager1, &form.CipherManager4};
    }
    Registered registered;  // before the windows are loaded
    TMainWindowComponents form;
    TPasswordDialogComponents dialog;
};

Keyed& Managers() {
    static Keyed keyed;
    return keyed;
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
    auto order = Managers().Order();
    for (auto _ : state)
        for (TCipherManager* manager : order)
            manager->EncipherFile(name, name);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLarge));
    ::unlink(name.c_str());
}
BENCHMARK(FourManagerRuns)->Name("file/64MiB/four-runs")->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void FileCommand(benchmark::State& state) {
    const std::string name = MakeFile("norvane-bench-command", kLarge);
    auto order = Managers().Order();
    for (auto _ : state)
        TransformFileInPlace(name, order, actEncipher);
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
    auto order = Managers().Order();
    for (auto _ : state) {
        auto keyStream = TFileKeyStream::ForManagers(order, count > 1 ? kSmall : 0);
        for (const std::string& name : names)
            TransformFileInPlace(name, order, actEncipher, nullptr, keyStream.get());
    }
    for (const std::string& name : names)
        ::unlink(name.c_str());
}
BENCHMARK(Batch)->Name("batch/1MiB")->Arg(1)->Arg(32)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
