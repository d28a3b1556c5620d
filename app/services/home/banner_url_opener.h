#pragma once

#include "framework/state/provider.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// Lets a banner's web link leave the app only for the service's own web
// domain (or a subdomain of it, at any depth): https on port 443 without user
// information, or, for a local build whose web base is a loopback host, that
// host as the stand-in serves it. Accepted links go to the system browser.
class BannerUrlOpener
{
public:
    // Opens an address in an external application; true when it opened.
    using Launcher = std::function<QCoro::Task<bool>(QUrl)>;

    // `ownDomain`: the host every accepted link is on or under (any case).
    BannerUrlOpener(Launcher launcher, QString ownDomain);

    // The own domain of a build with these bases: the domain the API and web
    // hosts share ("sorvane.example" for "https://api.sorvane.example"), else
    // the web base's host (a local build's loopback host).
    static QString ownDomainFor(const QString &apiOrigin, const QString &webBase);
    // ownDomainFor the build's own origins.
    static QString currentOwnDomain();

    const QString &ownDomain() const { return m_ownDomain; }

    // true when the trimmed link was accepted and the launcher opened it.
    // Never throws: a refused link, a failing launcher and a launcher that
    // throws all answer false.
    QCoro::Task<bool> open(std::optional<QString> link);

    // The parsed link when it may be opened; nothing otherwise.
    std::optional<QUrl> acceptedAddress(const QString &link) const;

private:
    Launcher m_launcher;
    QString m_ownDomain;
};

// An opener launching through the URL plug-in, for the build's own domain.
std::shared_ptr<BannerUrlOpener> makeBannerUrlOpener(Ref &ref);
inline const Provider<std::shared_ptr<BannerUrlOpener>>
    bannerUrlOpenerProvider(makeBannerUrlOpener);

} // namespace orvat
