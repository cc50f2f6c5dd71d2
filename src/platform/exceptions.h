// The platform's exception hierarchy: one C++ class per exception the system raises.
#pragma once

#include <stdexcept>
#include <string>

namespace norvane {

// Base of every exception the system raises; carries only its message.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message), FMessage(message) {}
    // The whole message, also when a name in it holds a zero byte.
    const std::string& Message() const { return FMessage; }

private:
    std::string FMessage;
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

// "Cannot open file %s": the name is appended as it came, never used as a format.
class EFOpenError : public EStreamError {
public:
    explicit EFOpenError(const std::string& name) : EStreamError("Cannot open file " + name) {}
};

// "Cannot create file %s".
class EFCreateError : public EStreamError {
public:
    explicit EFCreateError(const std::string& name) : EStreamError("Cannot create file " + name) {}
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
