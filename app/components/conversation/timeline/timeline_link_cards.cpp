/*
 * Picks the share or web card for each chat message, collects the previews it shows, and measures
 * and paints it. entry() caches the choice per row, watchOnly() subscribes to previews, and the
 * listeners fill m_shares and m_webs, which height(), paint() and accessibleText() read. A share
 * card has a fixed height, so its news only asks for a repaint; a web card grows from nothing, so
 * its arrival is signalled separately for a new layout. height() and paint() each add up the same
 * vertical paddings and line heights, so a change to one has to be made in the other.
 */
#include "timeline_link_cards.h"

#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/services/chat/chat_share_preview.h"
#include "app/services/chat/web_page_preview.h"
#include "message_timeline_rules.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>

namespace orvat {

namespace {

constexpr int kSharePad = 12;
constexpr int kPicture = 56;
constexpr int kWebPadX = 12;
constexpr int kWebPadY = 8;
constexpr int kAccent = 3;

struct TextStyle
{
    QFont font;
    int lineHeight;
};

TextStyle styleOf(int pixels, int weight, double lineHeight)
{
    return {orvatFont(pixels, weight), int(std::ceil(pixels * lineHeight))};
}

TextStyle shareTitle()
{
    return styleOf(14, 600, 1.4);
}
TextStyle shareSubtitle()
{
    return styleOf(12, 400, 1.35);
}
TextStyle shareLabel()
{
    return styleOf(11, 400, 1.3);
}
TextStyle webTitle()
{
    return styleOf(14, 700, 1.4);
}
TextStyle webDescription()
{
    return styleOf(12, 400, 1.35);
}
TextStyle webSite()
{
    return styleOf(11, 400, 1.3);
}

// The lines `text` takes at `width`, at most `maxLines`, the last one elided.
QStringList clampedLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    if (text.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the line's length is read, because that is what decides
        // how much text it takes.
        line.setLineWidth(width);
        // The last allowed line is given all the remaining text, not just what wrapped into it, so
        // that the ellipsis appears exactly when something is cut off. simplified() turns line
        // breaks in that rest into spaces.
        if (lines.size() + 1 == maxLines) {
            lines.append(QFontMetrics(font).elidedText(text.mid(line.textStart()).simplified(),
                                                       Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    // Reached after the break too, as every beginLayout() needs its endLayout().
    layout.endLayout();
    return lines;
}

// The caller sets the pen beforehand and moves its own `y` afterwards, since `y` is a copy here.
void drawLines(QPainter &painter, const QStringList &lines, const TextStyle &style, int x, int y,
               int width)
{
    painter.setFont(style.font);
    for (const QString &line : lines) {
        painter.drawText(QRect(x, y, width, style.lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         line);
        y += style.lineHeight;
    }
}

} // namespace

TimelineLinkCards::TimelineLinkCards(QObject *parent)
    : QObject(parent)
{}

TimelineLinkCards::~TimelineLinkCards() = default;

void TimelineLinkCards::setContainer(ProviderContainer *container)
{
    // The old subscriptions go before the container is replaced. Entries depend on the policy and
    // previews on the container, so they are dropped as well. No signal is sent: the caller has to
    // lay out again and call watchOnly() to get previews from the new container.
    m_watched.clear();
    m_container = container;
    m_policy = container ? container->read(chatLinkPolicyProvider) : nullptr;
    m_entries.clear();
    m_shares.clear();
    m_webs.clear();
}

void TimelineLinkCards::setImageLoader(NetworkImageLoader *loader)
{
    // Handles from the old loader are released before the new one is set, and clearing them lets
    // each picture be requested again.
    m_loads.clear();
    m_loader = loader;
}

const ChatLinkPolicy &TimelineLinkCards::policy() const
{
    // Made once, on the first call, and used whenever the container gave no policy.
    static const ChatLinkPolicy built = ChatLinkPolicy::current();
    return m_policy ? *m_policy : built;
}

// The returned reference points into m_entries, so it must not be kept across another entry() call
// or setContainer(): an insert may move the stored values.
const TimelineLinkCards::Entry &TimelineLinkCards::entry(const QString &identity,
                                                         const ImMessagePtr &message)
{
    auto it = m_entries.find(identity);
    if (it != m_entries.end() && it->message == message)
        return *it;
    Entry e;
    e.message = message;
    // Without a collapsed share link the bubble shows the message unchanged. A null message gives
    // an entry with neither card nor text.
    e.shown = message;
    if (message)
        e.card = chatLinkCard(*message, policy());
    if (e.card && e.card->kind == ChatLinkCard::Kind::share && e.card->share) {
        e.shown = withoutCollapsedLink(message, *e.card->share);
        // A reply keeps its bubble even when no text is left, because the quote still has to be
        // shown somewhere.
        e.cardOnly = e.shown->text.trimmed().isEmpty() && !message->replyTo;
    }
    return *m_entries.insert(identity, std::move(e));
}

TimelineLinkCards::ShareState TimelineLinkCards::share(const QString &token) const
{
    // An unknown token reads as no value and not loading.
    return m_shares.value(token);
}

std::optional<WebPagePreview> TimelineLinkCards::web(const QString &link) const
{
    return m_webs.value(link);
}

int TimelineLinkCards::height(const ChatLinkCard &card, int width) const
{
    if (card.kind == ChatLinkCard::Kind::share) {
        // Comes to 12 + 40 + 4 + 34 + 6 + 15 + 12 = 123 px, whatever the texts or the loading
        // state.
        return kSharePad + 2 * shareTitle().lineHeight + 4 + 2 * shareSubtitle().lineHeight + 6 +
               shareLabel().lineHeight + kSharePad;
    }
    const std::optional<WebPagePreview> preview = web(card.link.text);
    if (!preview)
        return 0;
    const int inner = width - kAccent - 2 * kWebPadX;
    // The title line counts even when the title is blank. A card with only a title is 8 + 20 + 8 =
    // 36 px high; two description lines add 2 + 34 and a site name 2 + 15, which makes 89.
    int h = kWebPadY + webTitle().lineHeight;
    const int description =
        int(clampedLines(preview->description.trimmed(), webDescription().font, inner, 2).size());
    if (description > 0)
        h += 2 + description * webDescription().lineHeight;
    if (!preview->siteName.trimmed().isEmpty())
        h += 2 + webSite().lineHeight;
    return h + kWebPadY;
}

// Share cards take their title from the same chatShareCardTexts() call as paint(), so the spoken
// title follows the loading state, but it is not elided.
QString TimelineLinkCards::accessibleText(const ChatLinkCard &card) const
{
    if (card.kind == ChatLinkCard::Kind::share) {
        const ShareState state = card.share ? share(card.share->token) : ShareState{};
        return QStringLiteral("分享卡片，") +
               chatShareCardTexts(card.embedded.get(), state.value, state.loading).title;
    }
    const std::optional<WebPagePreview> preview = web(card.link.text);
    if (!preview)
        return {};
    const QString title = preview->title.trimmed();
    return QStringLiteral("网页卡片，") + (title.isEmpty() ? card.link.text : title);
}

QString TimelineLinkCards::describe(const ImMessage &message) const
{
    // Works the card out afresh instead of using m_entries, so it needs no row identity and leaves
    // the cache alone.
    const std::optional<ChatLinkCard> card = chatLinkCard(message, policy());
    return card ? accessibleText(*card) : QString();
}

void TimelineLinkCards::watchOnly(const QList<ChatLinkCard> &cards)
{
    if (!m_container)
        return;
    QSet<QString> keep;
    for (const ChatLinkCard &card : cards) {
        keep.insert(card.key);
        // Cards already watched are left alone, so scrolling does not restart their subscriptions.
        if (!m_watched.count(card.key))
            watch(card);
    }
    // Ending a subscription leaves m_shares and m_webs as they are, so a row that scrolls back
    // shows its last known preview at once. erase() returns the next position, which keeps the
    // loop valid.
    for (auto it = m_watched.begin(); it != m_watched.end();) {
        if (keep.contains(it->first))
            ++it;
        else
            it = m_watched.erase(it);
    }
}

void TimelineLinkCards::watch(const ChatLinkCard &card)
{
    // The callbacks hold a QPointer, which turns null when this object is destroyed, so a late
    // value is ignored.
    QPointer<TimelineLinkCards> self = this;
    if (card.kind == ChatLinkCard::Kind::share) {
        // A share that carries its own preview needs no loading.
        if (!card.share || (card.embedded && card.embedded->preview))
            return;
        // Subscriptions are kept by card key but results by token, so cards for the same token
        // share one state.
        const QString token = card.share->token;
        m_watched.emplace(
            card.key, m_container->listen(
                          chatSharePreviewProvider(token),
                          [self, token](const AsyncValue<std::optional<ChatSharePreview>> &value) {
                              if (!self)
                                  return;
                              ShareState &state = self->m_shares[token];
                              state.loading = value.isLoading();
                              // While a reload has no value yet, the earlier preview stays on the
                              // card. It is removed only once loading has ended without one.
                              if (const auto *loaded = value.valueOrNull(); loaded && *loaded)
                                  state.value = *loaded;
                              else if (!value.isLoading())
                                  state.value.reset();
                              emit self->repaintWanted();
                          },
                          Fire::Immediately));
        return;
    }
    const QString link = card.link.text;
    m_watched.emplace(card.key,
                      m_container->listen(
                          webPagePreviewProvider(link),
                          [self, link](const AsyncValue<std::optional<WebPagePreview>> &value) {
                              if (!self || value.isLoading())
                                  return;
                              // A load without a value and a loaded but empty result are treated
                              // alike: no preview.
                              const auto *loaded = value.valueOrNull();
                              const std::optional<WebPagePreview> next =
                                  loaded ? *loaded : std::optional<WebPagePreview>();
                              // A card once shown stays: its row keeps its height.
                              if (!next || self->m_webs.value(link) == next)
                                  return;
                              // Stored before the signal, so a slot that calls height() already
                              // gets the new size. An equal preview has returned above and causes
                              // no second layout.
                              self->m_webs.insert(link, next);
                              emit self->webPreviewArrived(link);
                          },
                          Fire::Immediately));
}

// Returns what the cache holds now and starts a load if that is nothing; a null image means the
// caller keeps its placeholder.
QImage TimelineLinkCards::picture(const QString &url, const QSize &size, qreal ratio)
{
    if (!m_loader || !isLoadableImageUrl(url))
        return {};
    // The request is in device pixels: a 56 px box on a screen with ratio 2 asks for 112 x 112.
    const ImageRequest request{url, size * ratio, DecodeFit::Cover};
    QImage image = m_loader->cached(request);
    // paint() comes here on every repaint, so the handle stored in m_loads keeps the same request
    // from being started again. It stays there until setImageLoader() clears the map.
    if (image.isNull() && !m_loads.count(request)) {
        QPointer<TimelineLinkCards> self = this;
        m_loads.emplace(request, m_loader->load(request, [self](const ImageLoadResult &) {
            if (self)
                emit self->repaintWanted();
        }));
    }
    return image;
}

void TimelineLinkCards::paint(QPainter &painter, const ChatLinkCard &card, const QRect &rect,
                              bool mine)
{
    Q_UNUSED(mine);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (card.kind == ChatLinkCard::Kind::share) {
        const ShareState state = card.share ? share(card.share->token) : ShareState{};
        const ChatShareCardTexts texts =
            chatShareCardTexts(card.embedded.get(), state.value, state.loading);
        QPainterPath shape;
        // The half-pixel inset puts the 1 px outline on pixel centres and inside `rect`, where it
        // would otherwise be blurred over two pixels.
        shape.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        painter.fillPath(shape, OrvatColors::surface);
        painter.setPen(QPen(OrvatColors::outline, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
        int x = rect.left() + kSharePad;
        if (!texts.imageUrl.isEmpty()) {
            const QRect box(x, rect.top() + kSharePad, kPicture, kPicture);
            QPainterPath clip;
            clip.addRoundedRect(QRectF(box), 10, 10);
            // The tinted box is drawn as soon as there is an image address, so the texts do not
            // shift when the picture arrives.
            painter.fillPath(clip, OrvatColors::brandTint);
            const QImage image =
                picture(texts.imageUrl, box.size(), painter.device()->devicePixelRatioF());
            if (!image.isNull()) {
                // This inner save and restore limits the rounded clip to the picture; the texts
                // after it would be cut off otherwise.
                painter.save();
                painter.setClipPath(clip);
                painter.drawImage(QRectF(box), image);
                painter.restore();
            }
            // QRect::right() is the last pixel inside the box, hence the + 1 before the 10 px
            // space. With `rect` at 0 the box covers 12 to 67 and the text starts at 78.
            x = box.right() + 1 + 10;
        }
        const int width = rect.right() - kSharePad - x;
        int y = rect.top() + kSharePad;
        painter.setPen(OrvatColors::text);
        drawLines(painter, clampedLines(texts.title, shareTitle().font, width, 2), shareTitle(), x,
                  y, width);
        // Moves on by two lines even if the title took one, so the subtitle and label sit at the
        // same height on each share card.
        y += 2 * shareTitle().lineHeight + 4;
        painter.setPen(OrvatColors::secondaryText);
        drawLines(painter, clampedLines(texts.subtitle, shareSubtitle().font, width, 2),
                  shareSubtitle(), x, y, width);
        y += 2 * shareSubtitle().lineHeight + 6;
        painter.setPen(OrvatColors::brand);
        drawLines(painter, clampedLines(texts.typeLabel, shareLabel().font, width, 1), shareLabel(),
                  x, y, width);
    } else if (const std::optional<WebPagePreview> preview = web(card.link.text)) {
        // A web card without a preview skips this branch and paints nothing, in line with its
        // height of 0.
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect), 12, 12);
        painter.fillPath(shape, OrvatColors::withOpacity(OrvatColors::brand, 0.06));
        painter.save();
        // The clip cuts the straight accent bar to the card's rounded left corners.
        painter.setClipPath(shape);
        painter.fillRect(QRect(rect.left(), rect.top(), kAccent, rect.height()),
                         OrvatColors::brand);
        painter.restore();
        const int x = rect.left() + kAccent + kWebPadX;
        const int width = rect.right() - kWebPadX - x;
        int y = rect.top() + kWebPadY;
        painter.setPen(OrvatColors::text);
        drawLines(painter, clampedLines(preview->title.trimmed(), webTitle().font, width, 1),
                  webTitle(), x, y, width);
        y += webTitle().lineHeight;
        const QStringList description =
            clampedLines(preview->description.trimmed(), webDescription().font, width, 2);
        // Unlike on a share card, space is used only for lines that exist, so the site name moves
        // up under the title when there is no description.
        if (!description.isEmpty()) {
            y += 2;
            painter.setPen(OrvatColors::secondaryText);
            drawLines(painter, description, webDescription(), x, y, width);
            y += int(description.size()) * webDescription().lineHeight;
        }
        if (!preview->siteName.trimmed().isEmpty()) {
            y += 2;
            painter.setPen(OrvatColors::brand);
            drawLines(painter, clampedLines(preview->siteName.trimmed(), webSite().font, width, 1),
                      webSite(), x, y, width);
        }
    }
    painter.restore();
}

} // namespace orvat
