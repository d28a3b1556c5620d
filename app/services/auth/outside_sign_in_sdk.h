#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// One answer of an outside sign-in app (WeChat, Douyin) to an authorization
// request, matched to its request by `state`.
struct OutsideSignInResponse
{
    bool isAuthorization = true;
    QString state;
    int errorCode = 0;
    std::optional<QString> code;
};

// The SDK of an outside sign-in app as the sign-in service uses it.
class OutsideSignInSdk
{
public:
    using Listener = std::function<void(const OutsideSignInResponse &)>;

    virtual ~OutsideSignInSdk() = default;

    // Registers this application with the SDK; false when the SDK refused.
    virtual QCoro::Task<bool> registerApp(QString identifier) = 0;
    virtual QCoro::Task<bool> isInstalled() = 0;
    // Opens the app to authorize. False when it could not be opened; a failure
    // of the platform bridge throws PlatformException.
    virtual QCoro::Task<bool> requestAuthorization(QString scope, QString state) = 0;

    virtual int addListener(Listener listener) = 0;
    virtual void removeListener(int id) = 0;
};

} // namespace orvat
