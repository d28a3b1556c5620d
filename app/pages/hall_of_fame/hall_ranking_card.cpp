/*
 * Turns a creator and an optional summary into display strings, then shows them as a clickable
 * card with a rank, avatar, text column, follow button and latest-post link. bind stores the
 * content and updates the child widgets; computeLayout measures everything for one width, and the
 * result is cached. place moves the children to that layout while paintEvent draws the frame,
 * medal and text from the same one, so the two agree. The cache must be dropped whenever content
 * or font changes, before geometry is asked for again. Clicks leave as signals carrying the
 * creator's or post's id.
 */
#include "hall_ranking_card.h"

#include "app/components/common/buttons/focus_ring.h"
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/home/home_image_placeholder.h"
#include "app/components/home/home_text_scale.h"
#include "app/components/post/post_follow_button.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/accessible_button.h"
#include "app/models/creator/creator_summary.h"
#include "app/models/creator/hall_summary.h"
#include "hall_compact_count.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <cmath>
#include <vector>

namespace orvat {

namespace {

constexpr int kBorder = 1;
constexpr qreal kRadius = 16;
constexpr int kGap = 8;
constexpr int kMedalSide = 18;
constexpr int kTagPadX = 5;
constexpr int kTagPadY = 2;
constexpr qreal kTagRadius = 4;
constexpr int kMetricSpacing = 12;
constexpr int kActivitySpacing = 8;
constexpr int kRunSpacing = 4;
constexpr int kMinTapSide = 44;

constexpr QColor kGold{0xD9, 0x77, 0x06};
constexpr QColor kSilver{0x60, 0x75, 0x82};
constexpr QColor kBronze{0xAD, 0x64, 0x2E};

// Mixes top into below by the given share: black at 0.06 over a channel of 255 gives about 240.
QColor over(const QColor &top, qreal opacity, const QColor &below)
{
    return OrvatColors::lerp(below, top, opacity);
}

// Rounds up so that stacked lines keep whole-pixel heights and do not cut into each other.
int ceilHeight(const QFont &font)
{
    return int(std::ceil(QFontMetricsF(font).height()));
}

qreal advance(const QFont &font, const QString &text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

// The width is held at zero or more because callers subtract padding from a column that may
// already be empty.
QString elided(const QFont &font, const QString &text, qreal width)
{
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max<qreal>(0, width));
}

// Paints the outside of the avatar's circle in the card's face, so the
// image shows as a disc whatever it is.
class AvatarRing : public QWidget
{
public:
    // The face is a callback, asked at each paint, because its colour changes with rank, hover and
    // press. Mouse events pass through to the card below, so the avatar area stays clickable.
    AvatarRing(QWidget *parent, std::function<QColor()> face)
        : QWidget(parent)
        , m_face(std::move(face))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Subtracting the ellipse from the rectangle leaves just the four corners to fill; the
        // image shows through the untouched middle.
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        painter.fillPath(outside.subtracted(circle), m_face());
    }

private:
    std::function<QColor()> m_face;
};

// The avatar's stand-in: the brand tint with a person.
class AvatarPlaceholder : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), OrvatColors::brandTint);
        // The figure fills half of the shorter side and is centred. In a 60 pixel square it is 30
        // pixels wide with a head 12 pixels across.
        const qreal side = std::min(width(), height()) * 0.5;
        const QRectF box(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::brand);
        painter.drawEllipse(QRectF(box.center().x() - side * 0.2, box.top(), side * 0.4,
                                   side * 0.4));
        QPainterPath body;
        // The curve's control points sit at 45% of the figure's height, so the shoulders peak near
        // 59%, clear of the head that ends at 40%.
        body.moveTo(box.left(), box.bottom());
        body.cubicTo(box.left(), box.top() + side * 0.45, box.right(), box.top() + side * 0.45,
                     box.right(), box.bottom());
        body.closeSubpath();
        painter.drawPath(body);
    }
};

// All measures are shares of the box's width, so the box should be square. Saving and restoring
// the painter keeps the medal's pen and brush away from what the caller draws next.
void paintMedal(QPainter &painter, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const qreal w = box.width();
    // Two ribbon tails above a disc with a star-like notch of white.
    QPainterPath ribbon;
    ribbon.moveTo(box.left() + w * 0.2, box.top());
    ribbon.lineTo(box.left() + w * 0.42, box.top());
    ribbon.lineTo(box.left() + w * 0.55, box.top() + w * 0.42);
    ribbon.lineTo(box.left() + w * 0.36, box.top() + w * 0.46);
    ribbon.closeSubpath();
    ribbon.moveTo(box.right() - w * 0.2, box.top());
    ribbon.lineTo(box.right() - w * 0.42, box.top());
    ribbon.lineTo(box.right() - w * 0.55, box.top() + w * 0.42);
    ribbon.lineTo(box.right() - w * 0.36, box.top() + w * 0.46);
    ribbon.closeSubpath();
    painter.drawPath(ribbon);
    // The disc is drawn after the ribbons so that it covers their lower ends. In an 18 pixel box
    // it is 11.52 across and ends at 17.64, just inside; the white centre is 5.04 across.
    const QRectF disc(box.left() + w * 0.18, box.top() + w * 0.34, w * 0.64, w * 0.64);
    painter.drawEllipse(disc);
    painter.setBrush(Qt::white);
    painter.drawEllipse(disc.adjusted(w * 0.18, w * 0.18, -w * 0.18, -w * 0.18));
    painter.restore();
}

} // namespace

// Decides once what the card says, so that layout, painting and accessibility need no knowledge of
// the sort's rules. summary may be null; then the login label and the activity texts stay empty.
// now is passed in, which makes the published label depend on the arguments alone.
HallRankingCardContent hallRankingCardContent(int rank, const CreatorSummary &creator,
                                              HomeCreatorSort sort, const HallSummary *summary,
                                              const QDateTime &now)
{
    HallRankingCardContent content;
    content.rank = rank;
    content.creatorId = creator.id;
    content.name = creator.displayName;
    if (!creator.mainInterests.isEmpty())
        content.tag = creator.mainInterests.first().name;
    content.avatarUrl = creator.avatarUrl;
    if (summary && summary->recentLoginLabel)
        content.loginLabel = *summary->recentLoginLabel;

    const HallRankingMetric followers{hallCompactCount(creator.followerCount),
                                      QStringLiteral("粉丝"), sort == HomeCreatorSort::followers};
    const HallRankingMetric works{hallCompactCount(creator.postCount), QStringLiteral("作品"),
                                  sort == HomeCreatorSort::posts};
    // The post count leads when sorting by posts; otherwise followers lead. Emphasis is separate:
    // under the other sorts neither count is emphasised.
    content.first = sort == HomeCreatorSort::posts ? works : followers;
    content.second = sort == HomeCreatorSort::posts ? followers : works;

    // The intro and the activity texts exclude each other. Under recentActivity the intro stays
    // empty even when there is no activity to show in its place.
    if (sort != HomeCreatorSort::recentActivity) {
        content.intro = creator.intro;
    } else if (summary && summary->activity) {
        const HallActivity &activity = *summary->activity;
        // The "none" state wins over any publish date. Without it, a missing date, or one that
        // yields no label, leaves the published line out.
        if (activity.latestPostState == QStringLiteral("none")) {
            content.published = QStringLiteral("暂无已发布作品");
            content.publishedNone = true;
        } else if (activity.lastPublishedAt) {
            if (const std::optional<QString> label = hallPublishedLabel(*activity.lastPublishedAt, now))
                content.published = QStringLiteral("最近发布：") + *label;
        }
        content.recent7d =
            QStringLiteral("近7天发布 %1 篇").arg(activity.publishedPosts7d);
        content.recent30d =
            QStringLiteral("近30天发布 %1 篇").arg(activity.publishedPosts30d);
        // Id and title are set together or not at all, because the card uses the id alone to
        // decide whether the link appears.
        if (activity.latestPostId && activity.latestPostTitle &&
            !activity.latestPostTitle->isEmpty()) {
            content.latestPostId = activity.latestPostId;
            content.latestPostTitle = *activity.latestPostTitle;
        }
    }
    content.following = creator.isFollowing;
    content.showFollow = !creator.isSelf;
    return content;
}

// One measured arrangement of the card for one width, in the card's own coordinates. Rectangles
// for absent parts hold nothing useful, so readers check the content first; the tag's rectangle is
// null instead.
struct HallRankingCard::Layout
{
    struct Run
    {
        // Text is drawn from its baseline, so parts in different font sizes can line up.
        QPointF baseline;
        QString text;
        QFont font;
        QColor color;
    };

    int height = 0;
    QRect avatar;
    QRectF medal;
    Run rank;
    QRect tag; // the pill behind the tag's run
    std::vector<Run> runs;
    QRect follow;
    QRect latest;
    QString latestText;
};

HallRankingCard::HallRankingCard(QWidget *parent)
    : QAbstractButton(parent)
    , m_avatar(new OrvatNetworkImage(QString(), this))
    , m_avatarRing(nullptr)
    , m_follow(new PostFollowButton(this))
    , m_latest(new QPushButton(this))
{
    installAccessibleButtons();
    setObjectName(QStringLiteral("hall-card"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes the card repaint when the pointer enters or leaves, which the hover tint in paintEvent
    // relies on.
    setAttribute(Qt::WA_Hover);
    m_avatar->setFit(ImageFit::Cover);
    m_avatar->setDecodeSize(QSize(256, 256));
    m_avatar->setDiskCacheMaxSize(QSize(512, 512));
    m_avatar->setPlaceholder(new AvatarPlaceholder);
    m_avatar->setErrorBuilder([] { return new AvatarPlaceholder; });
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_avatar->setFixedSize(avatarSide, avatarSide);
    // This repeats the face colour worked out in paintEvent. Change both together, or the corners
    // around the avatar will show as a square of another shade.
    m_avatarRing = new AvatarRing(this, [this] {
        const QColor face = m_content.rank >= 1 && m_content.rank <= 3
                                ? over(rankColor(m_content.rank), 0.045, OrvatColors::surface)
                                : OrvatColors::surface;
        if (isDown())
            return over(Qt::black, 0.06, face);
        if (underMouse())
            return over(Qt::black, 0.03, face);
        return face;
    });

    m_latest->setFlat(true);
    m_latest->setCursor(Qt::PointingHandCursor);
    m_latest->setObjectName(QStringLiteral("hall-latest-post"));
    m_latest->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; padding: 0; text-align: left; color: #1E5E44; "
        "background: transparent; }"
        "QPushButton:hover { text-decoration: underline; }"
        "QPushButton:focus { outline: none; border: 2px solid #1E5E44; border-radius: 4px; }"));
    m_latest->hide();

    // The follow and latest-post buttons are children that take their own clicks, so pressing them
    // does not also open the creator.
    connect(this, &QAbstractButton::clicked, this, [this] { emit openCreator(m_content.creatorId); });
    connect(m_follow, &QAbstractButton::clicked, this,
            [this] { emit followRequested(m_content.creatorId); });
    connect(m_latest, &QAbstractButton::clicked, this, [this] {
        if (m_content.latestPostId)
            emit openPost(*m_content.latestPostId);
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

HallRankingCard::~HallRankingCard() = default;

QColor HallRankingCard::rankColor(int rank)
{
    switch (rank) {
    case 1:
        return kGold;
    case 2:
        return kSilver;
    case 3:
        return kBronze;
    default:
        return OrvatColors::secondaryText;
    }
}

double HallRankingCard::textScale() const
{
    return homeTextScale(this);
}

// Shows new content, and may be called again for a different creator. The child widgets are
// updated before the equality test, so binding unchanged content still ends the follow button's
// busy state. Only the costly part, measuring and repainting, is skipped then.
void HallRankingCard::bind(const HallRankingCardContent &content)
{
    // Must be compared before the assignment below, which would make the two equal.
    const bool same = content == m_content;
    m_content = content;
    const QString id = QString::number(content.creatorId);
    setObjectName(QStringLiteral("hall-card-") + id);
    m_avatar->setObjectName(QStringLiteral("hall-avatar-") + id);
    m_follow->setObjectName(QStringLiteral("hall-follow-") + id);
    m_avatar->setAddress(content.avatarUrl);
    // The follow state is set before place runs, because computeLayout reserves room from this
    // button's size hint.
    m_follow->setFollowing(content.following);
    m_follow->setBusy(false);
    m_follow->setVisible(content.showFollow);
    m_latest->setVisible(content.latestPostId.has_value());
    m_latest->setFont(orvatFont(12 * textScale()));
    if (same)
        return;
    // The cache is keyed by width alone, so new content at the same width would otherwise keep the
    // old arrangement. It has to go before updateGeometry and place ask for sizes.
    m_layout.reset();
    updateGeometry();
    place();
    refreshAccessibility();
    update();
}

// Keeps the layout for the last width asked for. The returned reference dies when another width is
// requested or the cache is reset, so use it at once and do not store it.
const HallRankingCard::Layout &HallRankingCard::layoutFor(int width) const
{
    if (!m_layout || m_layoutWidth != width) {
        m_layout = std::make_unique<Layout>(computeLayout(width));
        m_layoutWidth = width;
    }
    return *m_layout;
}

// Works in three steps: stack the text column from the top, take the tallest of the column,
// avatar, rank and follow button as the content height, then centre each of them in it. It changes
// no widget, so it can answer for a width the card does not have.
HallRankingCard::Layout HallRankingCard::computeLayout(int width) const
{
    const double scale = textScale();
    Layout out;
    const int inset = kBorder + padding;
    const int innerLeft = inset;
    const int innerRight = width - inset;
    // Without a follow button this is an invalid size with height -1, which is harmless in the
    // maximum taken further down.
    const QSize followSize = m_content.showFollow ? m_follow->sizeHint() : QSize();
    const int infoLeft = innerLeft + rankWidth + kGap + avatarSide + kGap;
    const int infoRight = m_content.showFollow ? innerRight - kGap - followSize.width() : innerRight;
    // On a very narrow card the fixed parts can use up the width; zero keeps the column from going
    // negative.
    const qreal infoWidth = std::max(0, infoRight - infoLeft);

    const QFont nameFont = orvatFont(14 * scale, 600);
    const QFont tagFont = orvatFont(11 * scale, 600);
    const QFont smallFont = orvatFont(12 * scale, 400);
    const QFont countFont = orvatFont(16 * scale, 600);

    // The information column, laid out from y = 0 and moved to the centre below.
    std::vector<Layout::Run> runs;
    QRect tag;
    qreal y = 0;
    // Adds one line, shortened to the column, and moves y below it. Calls must follow the order in
    // which the lines appear.
    const auto line = [&](const QString &text, const QFont &font, const QColor &color) {
        const QFontMetricsF metrics(font);
        runs.push_back({QPointF(infoLeft, y + metrics.ascent()), elided(font, text, infoWidth),
                        font, color});
        y += ceilHeight(font);
    };
    // Items in a row that wraps when the next one does not fit.
    struct Item
    {
        std::vector<std::pair<QString, QFont>> parts;
        std::vector<QColor> colors;
    };
    // An item moves to the next line whole, so a count never parts from its label. In a column of
    // 100 with spacing 12, items of 60 and 50 break: the second would end at 72 + 50 = 122.
    const auto wrap = [&](const std::vector<Item> &items, int spacing) {
        qreal x = infoLeft;
        qreal lineHeight = 0;
        qreal ascent = 0;
        for (const Item &item : items) {
            qreal w = 0;
            qreal h = 0;
            qreal a = 0;
            for (const auto &[text, font] : item.parts) {
                w += advance(font, text);
                h = std::max<qreal>(h, ceilHeight(font));
                // The tallest ascent among the item's parts gives them a common baseline, so the
                // small label sits level with the larger count.
                a = std::max(a, QFontMetricsF(font).ascent());
            }
            // The first test stops an item at the start of a line from wrapping, which would only
            // add an empty line. An item wider than the column therefore stays there at full
            // length.
            if (x > infoLeft && x + w > infoLeft + infoWidth) {
                y += lineHeight + kRunSpacing;
                x = infoLeft;
                lineHeight = 0;
            }
            ascent = a;
            qreal px = x;
            for (size_t i = 0; i < item.parts.size(); ++i) {
                const auto &[text, font] = item.parts[i];
                runs.push_back({QPointF(px, y + ascent), text, font, item.colors[i]});
                px += advance(font, text);
            }
            x += w + spacing;
            lineHeight = std::max(lineHeight, h);
        }
        // Inside the loop y grows only at a wrap, so the height of the last line is added here.
        y += lineHeight;
    };

    // The name and its tag; the tag goes below when both do not fit.
    {
        const qreal nameHeight = ceilHeight(nameFont);
        const qreal tagHeight = ceilHeight(tagFont) + 2 * kTagPadY;
        const qreal tagWidth =
            m_content.tag.isEmpty() ? 0 : advance(tagFont, m_content.tag) + 2 * kTagPadX;
        const qreal nameWidth = advance(nameFont, m_content.name);
        // In a column of 180, a name of 120 and a tag of 50 fit, as 120 + 4 + 50 = 174. With a
        // name of 130 the sum is 184 and the tag drops below.
        const bool oneLine = m_content.tag.isEmpty() || nameWidth + 4 + tagWidth <= infoWidth;
        const qreal rowHeight = oneLine ? std::max(nameHeight, tagHeight) : nameHeight;
        runs.push_back({QPointF(infoLeft, y + (rowHeight - nameHeight) / 2 +
                                              QFontMetricsF(nameFont).ascent()),
                        elided(nameFont, m_content.name, infoWidth), nameFont, OrvatColors::text});
        if (!m_content.tag.isEmpty()) {
            qreal tagX = infoLeft + nameWidth + 4;
            // On a shared line the name and the tag are each centred in the taller one's height.
            qreal tagY = y + (rowHeight - tagHeight) / 2;
            if (!oneLine) {
                y += rowHeight + kRunSpacing;
                tagX = infoLeft;
                tagY = y;
            }
            // The pill is capped at the column's width, and its text at that width less the
            // padding on both sides.
            const QString text = elided(tagFont, m_content.tag, infoWidth - 2 * kTagPadX);
            const qreal w = std::min(tagWidth, infoWidth);
            tag = QRectF(tagX, tagY, w, tagHeight).toAlignedRect();
            runs.push_back({QPointF(tagX + kTagPadX, tagY + kTagPadY + QFontMetricsF(tagFont).ascent()),
                            text, tagFont, OrvatColors::brand});
            y += oneLine ? rowHeight : tagHeight;
        } else {
            y += rowHeight;
        }
    }
    if (!m_content.loginLabel.isEmpty())
        line(m_content.loginLabel, smallFont, OrvatColors::secondaryText);
    const auto metric = [&](const HallRankingMetric &m) {
        return Item{{{m.count, countFont}, {QStringLiteral(" ") + m.label, smallFont}},
                    {m.emphasised ? OrvatColors::brand : OrvatColors::text,
                     OrvatColors::secondaryText}};
    };
    wrap({metric(m_content.first), metric(m_content.second)}, kMetricSpacing);
    if (!m_content.intro.isEmpty())
        line(m_content.intro, smallFont, OrvatColors::secondaryText);
    if (!m_content.published.isEmpty())
        line(m_content.published, smallFont,
             m_content.publishedNone ? OrvatColors::secondaryText : OrvatColors::brand);
    if (m_content.hasActivity())
        wrap({Item{{{m_content.recent7d, smallFont}}, {OrvatColors::secondaryText}},
              Item{{{m_content.recent30d, smallFont}}, {OrvatColors::secondaryText}}},
             kActivitySpacing);
    QRectF latest;
    if (m_content.latestPostId) {
        const QString text = m_content.latestPostTitle + QStringLiteral(" ›");
        out.latestText = elided(smallFont, text, infoWidth);
        // The link is at least 44 wide and high to be easy to tap, but never wider than the
        // column. A text of 30 pixels gives 34, raised to 44.
        const qreal w = std::min(infoWidth, std::max<qreal>(kMinTapSide,
                                                            advance(smallFont, out.latestText) + 4));
        const qreal h = std::max(kMinTapSide, ceilHeight(smallFont));
        latest = QRectF(infoLeft, y, w, h);
        y += h;
    }
    const int infoHeight = int(std::ceil(y));

    const QFont rankFont = m_content.rank >= 1 && m_content.rank <= 3 ? orvatFont(20 * scale, 700)
                                                                       : orvatFont(16 * scale, 400);
    const bool podium = m_content.rank >= 1 && m_content.rank <= 3;
    // For ranks 1 to 3 the medal stands above the number, and the pair is centred as one block.
    const int rankHeight = (podium ? kMedalSide : 0) + ceilHeight(rankFont);
    const int contentHeight =
        std::max({avatarSide, infoHeight, rankHeight, followSize.height()});
    out.height = 2 * inset + contentHeight;

    const int top = inset;
    // Moves the finished column from y = 0 to its place. With a content height of 100 and a column
    // of 80, it goes down by inset + 10.
    const int infoShift = top + (contentHeight - infoHeight) / 2;
    for (Layout::Run &run : runs)
        run.baseline.ry() += infoShift;
    out.runs = std::move(runs);
    // Shifting a null rectangle leaves it null, so paintEvent can still tell that there is no tag.
    out.tag = tag.translated(0, infoShift);
    out.latest = latest.translated(0, infoShift).toAlignedRect();

    const int rankTop = top + (contentHeight - rankHeight) / 2;
    if (podium)
        out.medal = QRectF(innerLeft + (rankWidth - kMedalSide) / 2.0, rankTop, kMedalSide,
                           kMedalSide);
    const QString number = QString::number(m_content.rank);
    const qreal numberX = innerLeft + (rankWidth - advance(rankFont, number)) / 2;
    out.rank = {QPointF(numberX, rankTop + (podium ? kMedalSide : 0) +
                                     QFontMetricsF(rankFont).ascent()),
                number, rankFont, rankColor(m_content.rank)};
    out.avatar = QRect(innerLeft + rankWidth + kGap, top + (contentHeight - avatarSide) / 2,
                       avatarSide, avatarSide);
    if (m_content.showFollow)
        out.follow = QRect(innerRight - followSize.width(),
                           top + (contentHeight - followSize.height()) / 2, followSize.width(),
                           followSize.height());
    return out;
}

int HallRankingCard::heightForWidth(int width) const
{
    return layoutFor(width).height;
}

// Height depends on width, so the hint uses the current width, or 358 while that is zero.
QSize HallRankingCard::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 358;
    return {width, heightForWidth(width)};
}

// Moves the child widgets to the layout for the current width. Call it after anything that resets
// the cache, or they stay where the old content had them.
void HallRankingCard::place()
{
    const Layout &layout = layoutFor(width());
    m_avatar->setGeometry(layout.avatar);
    m_avatarRing->setGeometry(layout.avatar);
    // The ring has to lie above the avatar, or the image would cover the corners it paints.
    m_avatarRing->raise();
    if (m_content.showFollow)
        m_follow->setGeometry(layout.follow);
    if (m_content.latestPostId) {
        m_latest->setGeometry(layout.latest);
        m_latest->setText(layout.latestText);
        // The button's text may be shortened and ends with an arrow, so assistive tools get the
        // full title.
        m_latest->setAccessibleName(m_content.latestPostTitle);
    }
}

void HallRankingCard::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    place();
}

void HallRankingCard::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Text sizes follow the font, yet the width may be unchanged, so the cached layout would
        // look valid without this.
        m_layout.reset();
        updateGeometry();
        place();
    }
}

void HallRankingCard::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    // The new state depends on both the event and the previous state. paintEvent also asks
    // hasFocus, so the ring never shows on a card without focus.
    m_focusRing = focusRingAfter(*event, m_focusRing);
    update();
}

void HallRankingCard::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    m_focusRing = focusRingAfter(*event, m_focusRing);
    update();
}

// Lists the card's texts in full, without shortening, from top to bottom. refreshAccessibility
// counts on the order: rank and name are the first two entries, and the latest post, if present,
// is the last.
QStringList HallRankingCard::shownTexts() const
{
    QStringList texts;
    texts << QString::number(m_content.rank) << m_content.name;
    if (!m_content.tag.isEmpty())
        texts << m_content.tag;
    if (!m_content.loginLabel.isEmpty())
        texts << m_content.loginLabel;
    texts << m_content.first.count + QStringLiteral(" ") + m_content.first.label
          << m_content.second.count + QStringLiteral(" ") + m_content.second.label;
    if (!m_content.intro.isEmpty())
        texts << m_content.intro;
    if (!m_content.published.isEmpty())
        texts << m_content.published;
    if (m_content.hasActivity())
        texts << m_content.recent7d << m_content.recent30d;
    if (m_content.latestPostId)
        texts << m_content.latestPostTitle + QStringLiteral(" ›");
    return texts;
}

void HallRankingCard::refreshAccessibility()
{
    QStringList parts;
    parts << QStringLiteral("当前结果第%1名").arg(m_content.rank) << m_content.name;
    const QStringList texts = shownTexts();
    // The rank and name lead; the rest reads as shown, without the latest post (its own button).
    for (qsizetype i = 2; i < texts.size(); ++i) {
        if (m_content.latestPostId && i == texts.size() - 1)
            break;
        parts << texts.at(i);
    }
    const QString name = parts.join(QStringLiteral("，"));
    // The test keeps a rebind that reads the same from being announced again.
    if (accessibleName() != name) {
        setAccessibleName(name);
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

// Paints from back to front: face and border, focus ring, medal and number, tag pill, then the
// texts. The avatar and the two buttons are child widgets and appear on top.
void HallRankingCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool podium = m_content.rank >= 1 && m_content.rank <= 3;
    const QColor color = rankColor(m_content.rank);
    QColor face = podium ? over(color, 0.045, OrvatColors::surface) : OrvatColors::surface;
    // Pressed is tested first because the pointer is normally still over the card then, and the
    // stronger tint should win.
    if (isDown())
        face = over(Qt::black, 0.06, face);
    else if (underMouse())
        face = over(Qt::black, 0.03, face);
    const QColor border = podium ? OrvatColors::withOpacity(color, 0.35) : OrvatColors::outline;
    // A one-pixel pen straddles its path, so half a pixel of inset puts the border exactly on the
    // outermost pixels.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(border, kBorder));
    painter.setBrush(face);
    painter.drawRoundedRect(frame, kRadius, kRadius);
    if (m_focusRing && hasFocus()) {
        painter.setPen(QPen(OrvatColors::brand, 2));
        painter.setBrush(Qt::NoBrush);
        // The two-pixel ring is inset by one for the same reason, and its radius shrinks by one to
        // stay parallel to the card's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    }

    const Layout &layout = layoutFor(width());
    if (podium)
        paintMedal(painter, layout.medal, color);
    painter.setFont(layout.rank.font);
    painter.setPen(layout.rank.color);
    painter.drawText(layout.rank.baseline, layout.rank.text);
    // The pill comes before the loop because the tag's text is one of the runs and would be hidden
    // beneath it.
    if (!layout.tag.isNull()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::brandTint);
        painter.drawRoundedRect(QRectF(layout.tag), kTagRadius, kTagRadius);
    }
    for (const Layout::Run &run : layout.runs) {
        painter.setFont(run.font);
        painter.setPen(run.color);
        painter.drawText(run.baseline, run.text);
    }
}

} // namespace orvat
