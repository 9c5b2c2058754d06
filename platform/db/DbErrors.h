#pragma once
// The errors of the database layer.

#include <string>

#include "platform/sys/SysUtils.h"

// An error of the database layer: the server's (or client library's) errno
// and its message, unchanged.
class EMyError : public Exception {
public:
    EMyError(unsigned errorCode, std::string message) : Exception(std::move(message)), ErrorCode(errorCode) {}
    unsigned ErrorCode;
};

// A log-in stopped before the password left: the server wants the password
// itself (the full path of caching_sha2_password or sha256_password) and
// nothing shows that it is the right server. Setting TlsCaFile,
// TlsFingerprint or ServerPublicKeyFile lets it through.
class EMyAuthUnprotected : public EMyError {
public:
    using EMyError::EMyError;
};

// A misuse of a data set: a field that does not exist, a closed query.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};
