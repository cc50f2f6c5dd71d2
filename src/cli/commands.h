// The handlers of norvane-cli's commands; each takes a parsed command line
// and gives the exit status.
#pragma once

#include "cli/command_table.h"
#include "norvane/cipher/cipher.h"

namespace norvane::cli {

// The mode of encipher and decipher without --mode.
inline constexpr TCipherMode kDefaultCipherTextMode = cmOFB;

int RunFileCommand(const TInvocation& invocation);  // encrypt, decrypt
int RunDigest(const TInvocation& invocation);
int RunCipherText(const TInvocation& invocation);  // encipher, decipher
int RunList(const TInvocation& invocation);
int RunSelftest(const TInvocation& invocation);
int RunCheck(const TInvocation& invocation);
int RunRecover(const TInvocation& invocation);

}  // namespace norvane::cli
