// How the application words what it reports: a message as a sentence, and the
// message of a failure of any kind.
#pragma once

#include <exception>
#include <string>

namespace norvane {

// The message with a full stop at its end, unless it ends a sentence already
// ('.', '!' or '?'), ends in a space (an empty name at its end) or is empty.
std::string Sentence(std::string message);

// "12.5 MiB" and the like, for sizes and rates.
std::string ByteCountText(double bytes);

// The message of a failure: an Exception's message with the system's reason,
// "out of memory" for a memory shortage, what() for anything else.
std::string MessageOf(const std::exception_ptr& failure);

}  // namespace norvane
