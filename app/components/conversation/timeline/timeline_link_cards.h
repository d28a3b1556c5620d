#pragma once

#include "app/api/chat/web_page_preview_repository.h"
#include "app/services/chat/chat_link_card.h"
#include "app/services/media/network_image_loader.h"
#include "framework/state/provider_container.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <memory>
#include <optional>
#include <unordered_map>

class QPainter;

namespace orvat {

// The share and web cards of one painted timeline: which message gets which
// card (and the text its bubble keeps), their previews, watched only while
// their rows are in view, and how a card is laid out and painted. A web card
// takes no room until its preview arrives; a share card always takes the
// room of two title and two subtitle lines, so its loading never moves rows.
class TimelineLinkCards : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxWidth = 260;
    static constexpr int gap = 8; // between the bubble and its card

    explicit TimelineLinkCards(QObject *parent = nullptr);
    ~TimelineLinkCards() override;

    // The account's previews and link policy; without one the cards show
    // their fallbacks and the build's policy decides.
    void setContainer(ProviderContainer *container);
    void setImageLoader(NetworkImageLoader *loader);

    struct Entry
    {
        ImMessagePtr message;
        std::optional<ChatLinkCard> card;
        // What the bubble shows: the message without its collapsed share
        // link, or the message itself.
        ImMessagePtr shown;
        // Only the card is left: the text was nothing but the link.
        bool cardOnly = false;
    };
    // Kept per row identity until the row's message changes.
    const Entry &entry(const QString &identity, const ImMessagePtr &message);

    // The card's height at `width`; 0 for a web card without a preview.
    int height(const ChatLinkCard &card, int width) const;
    void paint(QPainter &painter, const ChatLinkCard &card, const QRect &rect, bool mine);
    // "分享卡片，<title>" or "网页卡片，<title>"; empty while a web card is hidden.
    QString accessibleText(const ChatLinkCard &card) const;
    // The same for the card `message` gets, if any.
    QString describe(const ImMessage &message) const;

    // Watches the previews of exactly these cards (the rows in view).
    void watchOnly(const QList<ChatLinkCard> &cards);

    struct ShareState
    {
        std::optional<ChatSharePreview> value;
        bool loading = false;
    };
    ShareState share(const QString &token) const;
    std::optional<WebPagePreview> web(const QString &link) const;

signals:
    // A share preview or a card picture changed: repaint.
    void repaintWanted();
    // The preview of a web link arrived: rows with its card change height.
    void webPreviewArrived(const QString &link);

private:
    void watch(const ChatLinkCard &card);
    QImage picture(const QString &url, const QSize &size, qreal ratio);
    const ChatLinkPolicy &policy() const;

    QPointer<QObject> m_alive;
    ProviderContainer *m_container = nullptr;
    std::shared_ptr<const ChatLinkPolicy> m_policy;
    QPointer<NetworkImageLoader> m_loader;
    QHash<QString, Entry> m_entries;
    std::unordered_map<QString, ProviderSubscription> m_watched; // by card key
    QHash<QString, ShareState> m_shares;                         // by token
    QHash<QString, std::optional<WebPagePreview>> m_webs;        // by link text, once settled
    struct RequestHash
    {
        size_t operator()(const ImageRequest &request) const { return qHash(request); }
    };
    std::unordered_map<ImageRequest, ImageLoadHandle, RequestHash> m_loads;
};

} // namespace orvat
