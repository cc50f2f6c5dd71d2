// The fixture of the command-line tests: a folder of files, a password file
// holding "secret", norvane-cli run as a process (directly or from a shell,
// for pipes, descriptors and process substitution), what the desktop
// program's file command makes of a content, and snapshots of the folder.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "norvane/app/file_command.h"
#include "support/held_process.h"
#include "support/process.h"
#include "support/test_support.h"
#include "support/programs.h"

namespace norvane::test {

class CliTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string passwordFile = dir.Path("password");
    void SetUp() override;

    static std::string CliPath() { return test::kCliPath; }
    ProcessResult Run(const std::vector<std::string>& arguments, const std::string& input = "");
    // Runs a bash script in the folder; $CLI is norvane-cli.
    ProcessResult Shell(const std::string& script, const std::string& input = "");
    std::string File(const std::string& name, const std::string& content);
    // What the desktop program's file command makes of the content under the password's bytes.
    std::string ViaApplication(const std::string& content, const std::string& password = "secret");
    // Every entry below the folder: its name, and its content for a regular file.
    std::map<std::string, std::string> Snapshot() const;
};

// A file of several chunks, and the hold of a run that stops itself after
// the first (held_process.h), so that a test steps in while the run is at
// work, whatever the machine's speed.
class HeldCliTest : public CliTest {
protected:
    const std::string content = PatternBytes(4 * kFileCommandChunk, 21);
    const std::vector<std::string> stopAfterTheFirstChunk{StopAt({kFileCommandChunk})};
};

// A word quoted for bash.
std::string Quote(const std::string& word);

}  // namespace norvane::test
