/*
 * Opens a banner's link only when it leads to the service's own domain. open() has
 * acceptedAddress() turn the link into an address or nothing, and launchChecked() answers false
 * for nothing, for a missing launcher and for a launch that throws. The domain is fixed when the
 * opener is built.
 */
#include "banner_url_opener.h"

#include "app/config/service_origins.h"
#include "app/core/platform/platform_providers.h"
#include "framework/net/outside_link.h"
#include "framework/plugins/url_launcher.h"

namespace orvat {

namespace {

QCoro::Task<bool> launchChecked(BannerUrlOpener::Launcher launcher, std::optional<QUrl> address)
{
    if (!address || !launcher)
        co_return false;
    try {
        const bool opened = co_await launcher(*address);
        co_return opened;
    } catch (...) {
        co_return false;
    }
}

// The launcher is a parameter by value, so it lasts until the launch ends even if the lambda that
// passed it is gone.
QCoro::Task<bool> launchWith(UrlLauncher launcher, QUrl url)
{
    co_return co_await launcher.launch(url);
}

} // namespace

BannerUrlOpener::BannerUrlOpener(Launcher launcher, QString ownDomain)
    : m_launcher(std::move(launcher))
    , m_ownDomain(ownDomain.trimmed().toLower())
{}

// An empty host list gives an empty domain, and acceptedAddress() then refuses every link.
QString BannerUrlOpener::ownDomainFor(const QString &apiOrigin, const QString &webBase)
{
    // The shared domain comes first; without one, the web host.
    return ServiceOrigins::officialHostsFor(apiOrigin, webBase).value(0);
}

QString BannerUrlOpener::currentOwnDomain()
{
    return ownDomainFor(ServiceOrigins::apiOrigin(), ServiceOrigins::publicWebBaseUrl());
}

std::optional<QUrl> BannerUrlOpener::acceptedAddress(const QString &link) const
{
    try {
        const QString text = link.trimmed();
        if (text.isEmpty() || m_ownDomain.isEmpty())
            return std::nullopt;
        const std::optional<QUrl> outside = outsideWebLink(text);
        // Then the service's own: https on 443; a loopback host as it is.
        if (!outside || !ServiceOrigins::isAcceptedOrigin(*outside))
            return std::nullopt;
        const QUrl &address = *outside;
        const QString host = address.host(QUrl::FullyEncoded).toLower();
        // The added dot keeps the match on whole labels: for "own.test", "img.own.test" passes and
        // "notown.test" does not.
        if (host != m_ownDomain && !host.endsWith(QLatin1Char('.') + m_ownDomain))
            return std::nullopt;
        return address;
    } catch (...) {
        return std::nullopt;
    }
}

QCoro::Task<bool> BannerUrlOpener::open(std::optional<QString> link)
{
    // The check runs before the coroutine starts and the launcher is handed over, so the launch
    // does not depend on this object staying alive.
    return launchChecked(m_launcher, acceptedAddress(link.value_or(QString())));
}

std::shared_ptr<BannerUrlOpener> makeBannerUrlOpener(Ref &ref)
{
    const UrlLauncher launcher(ref.watch(engineMessengerProvider));
    return std::make_shared<BannerUrlOpener>(
        [launcher](QUrl url) { return launchWith(launcher, std::move(url)); },
        BannerUrlOpener::currentOwnDomain());
}

} // namespace orvat
