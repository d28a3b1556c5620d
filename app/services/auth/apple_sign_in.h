#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace orvat {

struct AppleIdCredential
{
    std::optional<QString> authorizationCode;
    std::optional<QString> identityToken;
};

// How Sign in with Apple refused.
class AppleSignInError : public std::runtime_error
{
public:
    enum class Kind {
        Canceled,      // the user cancelled
        Authorization, // any other authorization error
        NotSupported,  // this device cannot sign in with Apple
        Credentials,   // the credential came back unusable
    };

    explicit AppleSignInError(Kind kind)
        : std::runtime_error("Sign in with Apple failed")
        , m_kind(kind)
    {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// Sign in with Apple, asking for the e-mail address and the full name.
class AppleSignIn
{
public:
    virtual ~AppleSignIn() = default;
    // Fails with AppleSignInError, or whatever else the platform raised.
    virtual QCoro::Task<AppleIdCredential> getCredential(QString nonce, QString state) = 0;
};

} // namespace orvat
