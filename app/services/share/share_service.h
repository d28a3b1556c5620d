#pragma once

#include "app/api/share/share_repository.h"
#include "share_system.h"

#include <memory>

namespace orvat {

// The share events the screens record (event type, share mode).
namespace ShareEvents {
inline constexpr char copyLink[] = "copy_link";
inline constexpr char systemShareIntent[] = "system_share_intent";
inline constexpr char posterSave[] = "poster_save";
inline constexpr char linkMode[] = "link";
inline constexpr char posterMode[] = "poster";
} // namespace ShareEvents

// What the share screens use: link creation, best-effort events, and the
// hand-over of links and posters to the platform channels.
class ShareService
{
public:
    // `publicWebBaseUrl`: the site that serves the fixed share-card image.
    ShareService(std::shared_ptr<ShareRepository> repository, std::shared_ptr<ShareSystem> system,
                 QString publicWebBaseUrl);

    QCoro::Task<ShareLink> createLink(ShareTarget target);
    // Starts the event call and returns at once; its failure is dropped, so a
    // user action that already succeeded never fails because of it.
    void recordIntent(const ShareLink &link, const QString &eventType, const QString &shareMode);
    // As a WeChat web-page card; "system_share_intent"/"link" once it was handed over.
    QCoro::Task<> shareLink(ShareLink link);
    // "system_share_intent"/"poster" once the image was handed over.
    QCoro::Task<> sharePoster(ShareLink link, QByteArray png, QString state, SharePlatform platform,
                              WechatShareTarget target);

    // The card's thumbnail: the first of the image and the avatar that,
    // trimmed, is an https URL with a host (normalised), else the fixed card image.
    QString thumbnailUrl(const SharePresentation &presentation) const;
    static QString thumbnailUrl(const SharePresentation &presentation,
                                const QString &publicWebBaseUrl);
    // The public web base and "/assets/social-share-card.png".
    static QString fixedCardImageUrl(const QString &publicWebBaseUrl);

private:
    std::shared_ptr<ShareRepository> m_repository;
    std::shared_ptr<ShareSystem> m_system;
    QString m_publicWebBaseUrl;
};

} // namespace orvat
