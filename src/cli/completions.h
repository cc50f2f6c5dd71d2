// Shell completions for bash, zsh and fish, written from the table of
// commands and the registries, so that they cannot drift from the tool.
#pragma once

#include <string>

namespace norvane::cli {

std::string BashCompletion();
std::string ZshCompletion();
std::string FishCompletion();

}  // namespace norvane::cli
