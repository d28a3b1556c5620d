/*
 * Stands between the share screens and two partners, the repository that makes links and records
 * events and the system that reaches the platforms. A hand-over waits for the platform first and
 * records its event only after success, so a failed share leaves no event and its error reaches
 * the caller. Events run detached, and their failures are swallowed. Link cards also get a
 * thumbnail chosen here.
 */
#include "share_service.h"

#include "framework/async/spawn.h"

#include <QUrl>

namespace orvat {

namespace {
// Share events never reach the user: not even spawn's log line.
QCoro::Task<> dropFailure(QCoro::Task<> event)
{
    try {
        co_await std::move(event);
    } catch (...) {
        // Deliberately silent, as above.
    }
}

void recordQuietly(const std::shared_ptr<ShareRepository> &repository, qint64 shareId,
                   const QString &eventType, const QString &shareMode)
{
    // Not awaited: the caller goes on while the event is under way.
    spawn(dropFailure(repository->recordEvent(shareId, eventType, shareMode)),
          QStringLiteral("share.event"));
}

// Free functions holding what they use: the service may go while a
// platform channel is still answering.
QCoro::Task<> handOverLink(std::shared_ptr<ShareSystem> system,
                           std::shared_ptr<ShareRepository> repository, ShareLink link,
                           QString thumbnail)
{
    co_await system->shareLink(SharePlatform::wechat, link.shareUrl, link.presentation.title,
                               link.presentation.summary, thumbnail);
    recordQuietly(repository, link.shareId, QString::fromLatin1(ShareEvents::systemShareIntent),
                  QString::fromLatin1(ShareEvents::linkMode));
}

QCoro::Task<> handOverPoster(std::shared_ptr<ShareSystem> system,
                             std::shared_ptr<ShareRepository> repository, ShareLink link,
                             QByteArray png, QString state, SharePlatform platform,
                             WechatShareTarget target)
{
    co_await system->sharePng(std::move(png), std::move(state), platform, target);
    recordQuietly(repository, link.shareId, QString::fromLatin1(ShareEvents::systemShareIntent),
                  QString::fromLatin1(ShareEvents::posterMode));
}
} // namespace

ShareService::ShareService(std::shared_ptr<ShareRepository> repository,
                           std::shared_ptr<ShareSystem> system, QString publicWebBaseUrl)
    : m_repository(std::move(repository))
    , m_system(std::move(system))
    , m_publicWebBaseUrl(std::move(publicWebBaseUrl))
{}

QCoro::Task<ShareLink> ShareService::createLink(ShareTarget target)
{
    // The repository's task is returned as it is, so unlike with events a failure here reaches the
    // caller.
    return m_repository->createLink(std::move(target));
}

void ShareService::recordIntent(const ShareLink &link, const QString &eventType,
                                const QString &shareMode)
{
    recordQuietly(m_repository, link.shareId, eventType, shareMode);
}

QCoro::Task<> ShareService::shareLink(ShareLink link)
{
    // Worked out in its own statement because the link is moved on the next line; inside one call
    // the order of the arguments would not be fixed.
    QString thumbnail = thumbnailUrl(link.presentation);
    return handOverLink(m_system, m_repository, std::move(link), std::move(thumbnail));
}

QCoro::Task<> ShareService::sharePoster(ShareLink link, QByteArray png, QString state,
                                        SharePlatform platform, WechatShareTarget target)
{
    return handOverPoster(m_system, m_repository, std::move(link), std::move(png), std::move(state),
                          platform, target);
}

QString ShareService::thumbnailUrl(const SharePresentation &presentation) const
{
    return thumbnailUrl(presentation, m_publicWebBaseUrl);
}

QString ShareService::thumbnailUrl(const SharePresentation &presentation,
                                   const QString &publicWebBaseUrl)
{
    // The order is the preference. With a plain http image and an https avatar with blanks around
    // it, the image fails the scheme test and the trimmed avatar is used. An empty string is no
    // valid URL and is passed over.
    for (const QString &candidate : {presentation.imageUrl, presentation.avatarUrl}) {
        const QUrl url(candidate.trimmed(), QUrl::StrictMode);
        if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty())
            return url.toString(QUrl::FullyEncoded);
    }
    return fixedCardImageUrl(publicWebBaseUrl);
}

QString ShareService::fixedCardImageUrl(const QString &publicWebBaseUrl)
{
    QString base = publicWebBaseUrl.trimmed();
    // Removes every trailing slash, so a base ending in two still gives one slash before "assets".
    // An empty base ends the loop and leaves the bare path.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/assets/social-share-card.png");
}

} // namespace orvat
