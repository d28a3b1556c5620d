#pragma once

#include "framework/state/provider.h"

#include <QString>
#include <memory>

namespace orvat {

// What paying through the mobile payment apps needs: the platform, the
// WeChat application id and the universal link ("/app/" on the service's API
// host) registered with WeChat. This desktop build holds it only: no payment
// app exists here, so nothing is ever launched from it.
struct CompanionPaymentLauncher
{
    QString platform;
    QString wechatAppId; // deployment configuration; empty in this build
    QString universalLink;

    // Whether a payment app can be started on this platform: never here.
    bool canLaunch() const { return false; }

    // "https://host/app/" for an API base on `host`, whatever its path;
    // empty when the base has no host.
    static QString universalLinkFor(const QString &apiBaseUrl);
};

std::shared_ptr<const CompanionPaymentLauncher> makeCompanionPaymentLauncher(Ref &ref);
inline const Provider<std::shared_ptr<const CompanionPaymentLauncher>>
    companionPaymentLauncherProvider(makeCompanionPaymentLauncher);

} // namespace orvat
