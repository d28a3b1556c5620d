#pragma once

#include "framework/logging/exception_log_text.h"

#include <stdexcept>

namespace orvat {

enum class CryptoError {
    RandomUnavailable,    // the system's random source failed; nothing weaker is used instead
    InvalidKey,           // a key of the wrong size
    InvalidNonce,         // a nonce of the wrong size
    InvalidTag,           // a tag of the wrong size
    InputTooLarge,        // more bytes than the cipher can take in one message
    AuthenticationFailed, // wrong key, tampered data or different associated data
    Backend,              // the library refused an operation it should not refuse
};

// Raised by the crypto helpers; the text is for logs, the kind for callers.
class CryptoException : public std::runtime_error, public LoggableException
{
public:
    explicit CryptoException(CryptoError error);
    CryptoError error() const { return m_error; }
    QString logText() const override { return QString::fromLatin1(what()); }

private:
    CryptoError m_error;
};

} // namespace orvat
