// The platform's exception hierarchy: one C++ class per exception the system raises.
#pragma once

#include <stdexcept>
#include <string>

#include "norvane/core/quoted_name.h"

namespace norvane {

// Base of every exception the system raises: its message, and for failures
// the system reports, the system's reason apart from it.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message, std::string reason = {})
        : std::runtime_error(message), FMessage(message), FReason(std::move(reason)) {}
    // The whole message, also when a name in it holds a zero byte.
    const std::string& Message() const { return FMessage; }
    // Why, as the system says it ("No such file or directory"); may be empty.
    const std::string& Reason() const { return FReason; }
    // The message, then the reason after `separator` when there is one.
    std::string MessageWithReason(const std::string& separator = ": ") const {
        return FReason.empty() ? FMessage : FMessage + separator + FReason;
    }

private:
    std::string FMessage;
    std::string FReason;
};

// Raised when an object whose reference count is not zero is destroyed explicitly.
class EInvalidPointer : public Exception {
public:
    EInvalidPointer() : Exception("Invalid pointer operation") {}
};

// Base of the stream and file failures.
class EStreamError : public Exception {
public:
    using Exception::Exception;
};

// "Cannot open file %s": the name is appended, never used as a format, and
// quoted when a character of it does not print (QuotedName).
class EFOpenError : public EStreamError {
public:
    explicit EFOpenError(const std::string& name, std::string reason = {})
        : EStreamError("Cannot open file " + QuotedName(name), std::move(reason)) {}
};

// "Cannot create file %s", the name as above.
class EFCreateError : public EStreamError {
public:
    explicit EFCreateError(const std::string& name, std::string reason = {})
        : EStreamError("Cannot create file " + QuotedName(name), std::move(reason)) {}
};

// A read that failed (not the end of the data).
class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// A write that failed or could not write every byte.
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

}  // namespace norvane
