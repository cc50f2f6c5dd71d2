// The handlers of norvane-cli's commands; each takes a parsed command line
// and gives the exit status.
#pragma once

#include "cli/command_table.h"
#include "norvane/cipher/cipher.h"

namespace norvane::cli {

// The mode of encipher and decipher without --mode.
inline constexpr TCipherMode kDefaultCipherTextMode = cmOFB;

int RunFileCommand(const TInvocation<TFileCommandOptions>& invocation);  // encrypt, decrypt
int RunDigest(const TInvocation<TDigestOptions>& invocation);
int RunCipherText(const TInvocation<TCipherTextOptions>& invocation);  // encipher, decipher
int RunList(const TInvocation<TNoOptions>& invocation);
int RunSelftest(const TInvocation<TNoOptions>& invocation);
int RunCheck(const TInvocation<TCheckOptions>& invocation);
int RunRecover(const TInvocation<TRecoverOptions>& invocation);

}  // namespace norvane::cli
