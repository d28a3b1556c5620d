/*
 * Custom-painted widgets for the tab lists: two clickable cards and a footer that wraps a real
 * button. Each is given its data through bind() or set(), which stores it, refreshes the
 * accessible texts and schedules a repaint. Heights come from the same fonts, line wrapping and
 * spacing numbers that painting uses, so a change to one side has to be made on the other too.
 * Both cards share the helpers for wrapping, card outline and badge, and both keep a focus flag
 * that the outline is drawn from.
 */
#include "creator_tiles.h"

#include "app/components/common/buttons/focus_ring.h"
#include "app/components/common/image/orvat_network_image.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/pages/discover/discover_row_parts.h"
#include "app/utils/compact_count.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLayout>
#include <algorithm>

namespace orvat {

namespace {

constexpr int kPad = 12;
constexpr int kRadius = 16;
constexpr int kCoverWidth = 112;
constexpr int kCoverHeight = 84;
constexpr QColor kEndColor{0x6C, 0x72, 0x6E};

QFont titleFont()
{
    return orvatFont(15, 600);
}

QFont bodyFont()
{
    return orvatFont(13);
}

QFont badgeFont()
{
    return orvatFont(11, 600);
}

// Lines of `text` wrapped at `width`, at most `maxLines`, the last cut with "…".
QStringList wrapped(const QString &text, const QFont &font, int width, int maxLines)
{
    // maxLines must be at least 1, since the cut happens when the list holds maxLines - 1 entries.
    // With 2, the first line is added whole and the second takes all the remaining text, elided to
    // the width. Empty text or no width gives an empty list, which callers have to allow for.
    QStringList lines;
    if (text.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    int start = 0;
    while (true) {
        QTextLine line = layout.createLine();
        // The layout hands out an invalid line once the text is used up, which is how text shorter
        // than the limit ends.
        if (!line.isValid())
            break;
        // The width has to be set before the line is asked for its length, because this is what
        // decides where it breaks.
        line.setLineWidth(width);
        start = line.textStart();
        if (lines.size() == maxLines - 1) {
            const QFontMetrics metrics(font);
            // If the rest fits, elidedText returns it unchanged, so "…" appears just when
            // something is really cut.
            lines << metrics.elidedText(text.mid(start), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(start, line.textLength());
    }
    layout.endLayout();
    return lines;
}

void paintCard(QPainter &painter, const QRectF &box, bool focus)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A stroke is centred on its path. The half-pixel inset keeps a 1 px outline inside the box
    // instead of losing its outer half at the widget's edge.
    path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.fillPath(path, OrvatColors::surface);
    painter.setPen(QPen(focus ? OrvatColors::brand : OrvatColors::outline, focus ? 2 : 1));
    painter.drawPath(path);
}

// Left padding 8, dot slot 8, gap 4, the text, right padding 8: 28 px plus the text. paintBadge
// starts its text at 20, the sum of the first three, so the two must change together.
int badgeWidth()
{
    return 8 + 8 + 4 + QFontMetrics(badgeFont()).horizontalAdvance(QStringLiteral("置顶")) + 8;
}

// The "置顶" badge with its pin dot.
void paintBadge(QPainter &painter, QPoint at)
{
    const QFont font = badgeFont();
    const QString text = QStringLiteral("置顶");
    const QRect box(at, QSize(badgeWidth(), 20));
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::brandTint);
    // Radius 10 is half the height of 20, which gives fully round ends.
    painter.drawRoundedRect(box, 10, 10);
    painter.setBrush(OrvatColors::brand);
    painter.drawEllipse(QRect(box.left() + 8, box.center().y() - 3, 7, 7));
    painter.setPen(OrvatColors::brand);
    painter.setFont(font);
    painter.drawText(box.adjusted(20, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
}

} // namespace

// CreatorPinnedTile

CreatorPinnedTile::CreatorPinnedTile(QWidget *parent)
    : QAbstractButton(parent)
    , m_cover(new OrvatNetworkImage(QString(), this))
{
    setObjectName(QStringLiteral("creator-pinned-tile"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_cover->setFit(ImageFit::Cover);
    // Lets clicks on the picture fall through to the button, as the child would otherwise receive
    // them itself.
    m_cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_cover->setPlaceholder(new DiscoverImagePlaceholder);
}

// The work is stored first because titleText() and statsText() read it. No geometry update is
// needed, since the tile's height does not depend on its content.
void CreatorPinnedTile::bind(const CreatorPinnedWork &work)
{
    m_work = work;
    m_cover->setAddress(work.coverUrl);
    setAccessibleName(QStringLiteral("置顶 ") + titleText());
    setAccessibleDescription(statsText());
    update();
}

QString CreatorPinnedTile::titleText() const
{
    // A title of nothing but spaces counts as missing and gets the fallback too.
    const QString title = m_work.title.trimmed();
    return title.isEmpty() ? QStringLiteral("置顶作品") : title;
}

QString CreatorPinnedTile::statsText() const
{
    return QStringLiteral("浏览 ") + compactCount(m_work.viewCount) + QStringLiteral(" · 点赞 ") +
           compactCount(m_work.likeCount);
}

QRect CreatorPinnedTile::coverRect() const
{
    return QRect(kPad, kPad, kCoverWidth, kCoverHeight);
}

int CreatorPinnedTile::heightForWidth(int) const
{
    // The cover sets the height: 84 + 2 * 12 = 108 at whatever width. The text column has to fit
    // into that.
    return kCoverHeight + 2 * kPad;
}

QSize CreatorPinnedTile::sizeHint() const
{
    return {360, heightForWidth(360)};
}

void CreatorPinnedTile::resizeEvent(QResizeEvent *)
{
    m_cover->setGeometry(coverRect());
}

void CreatorPinnedTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCard(painter, rect(), m_focusRing);
    // QRect::right() is the last column inside the rectangle, hence the + 1. The cover ends at
    // 123, so the text starts at 123 + 1 + 12 = 136, and a 360 px tile leaves 360 - 136 - 12 = 212
    // px for it.
    const int left = coverRect().right() + 1 + kPad;
    const int textWidth = std::max(0, width() - left - kPad);
    paintBadge(painter, QPoint(left, kPad));
    painter.setFont(titleFont());
    painter.setPen(OrvatColors::text);
    const QFontMetrics title(titleFont());
    // Skips the 20 px badge and a 4 px gap.
    int y = kPad + 24;
    for (const QString &line : wrapped(titleText(), titleFont(), textWidth, 2)) {
        painter.drawText(QRect(left, y, textWidth, title.height()), Qt::AlignLeft, line);
        y += title.height();
    }
    painter.setFont(bodyFont());
    painter.setPen(OrvatColors::secondaryText);
    const QFontMetrics body(bodyFont());
    // The stats line is placed from the bottom edge, so it stays put whether the title takes one
    // line or two.
    painter.drawText(QRect(left, height() - kPad - body.height(), textWidth, body.height()),
                     Qt::AlignLeft, body.elidedText(statsText(), Qt::ElideRight, textWidth));
}

void CreatorPinnedTile::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    // The new flag depends on the event and on the old flag. It has an effect only in paintCard,
    // so the repaint has to follow.
    m_focusRing = focusRingAfter(*event, m_focusRing);
    update();
}

void CreatorPinnedTile::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    m_focusRing = focusRingAfter(*event, m_focusRing);
    update();
}

// CreatorCommunityGuideCard

CreatorCommunityGuideCard::CreatorCommunityGuideCard(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("creator-community-guide"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void CreatorCommunityGuideCard::bind(const CreatorCommunityRef &community)
{
    m_community = community;
    setAccessibleName(titleText());
    setAccessibleDescription(bodyText() + QLatin1Char(' ') + countsText() +
                             QStringLiteral(" 去发帖"));
    // Unlike the pinned tile, this card can change height when the name wraps differently, so
    // layouts must ask for its size again.
    updateGeometry();
    update();
}

QString CreatorCommunityGuideCard::titleText() const
{
    return QStringLiteral("「") + m_community.name + QStringLiteral("」社区规范及发帖指南");
}

QString CreatorCommunityGuideCard::bodyText() const
{
    return QStringLiteral("进入「") + m_community.name +
           QStringLiteral("」查看社区介绍、规范和最新动态。");
}

QString CreatorCommunityGuideCard::countsText() const
{
    // Both counts must be present. A present count of zero is still printed, while one missing
    // count replaces the whole line.
    if (m_community.memberCount && m_community.postCount)
        return QString::number(*m_community.memberCount) + QStringLiteral(" 位成员 · ") +
               QString::number(*m_community.postCount) + QStringLiteral(" 篇动态");
    return QStringLiteral("社区数据以详情页为准");
}

// Adds up the same steps paintEvent walks through. With one title line of height T and one body
// line of height B this is 16 + T + 8 + B + 12 + B + 16 = 52 + T + 2B.
int CreatorCommunityGuideCard::layoutHeight(int width) const
{
    const int textWidth = std::max(0, width - 2 * 16);
    const int badge = badgeWidth();
    const QFontMetrics title(titleFont());
    const QFontMetrics body(bodyFont());
    // The title wraps in a narrower column that leaves room for the badge and an 8 px gap. The
    // minimum of one line covers widths too small to wrap anything, and painting advances by one
    // line in that case as well.
    const int titleLines =
        std::max<int>(1, int(wrapped(titleText(), titleFont(), textWidth - badge - 8, 2).size()));
    const int bodyLines = std::max<int>(1, int(wrapped(bodyText(), bodyFont(), textWidth, 3).size()));
    return 16 + titleLines * title.height() + 8 + bodyLines * body.height() + 12 +
           body.height() + 16;
}

int CreatorCommunityGuideCard::heightForWidth(int width) const
{
    return layoutHeight(width);
}

QSize CreatorCommunityGuideCard::sizeHint() const
{
    return {360, heightForWidth(360)};
}

void CreatorCommunityGuideCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCard(painter, rect(), m_focusRing);
    const int left = 16;
    const int textWidth = std::max(0, width() - 2 * left);
    const int badge = badgeWidth();
    const QFontMetrics title(titleFont());
    const QFontMetrics body(bodyFont());
    int y = 16;
    painter.setFont(titleFont());
    painter.setPen(OrvatColors::text);
    const QStringList titleLines = wrapped(titleText(), titleFont(), textWidth - badge - 8, 2);
    for (const QString &line : titleLines) {
        painter.drawText(QRect(left, y, textWidth - badge - 8, title.height()), Qt::AlignLeft,
                         line);
        y += title.height();
    }
    // Matches the one-line minimum in layoutHeight, so the blocks below keep their places.
    if (titleLines.isEmpty())
        y += title.height();
    // Centres the 20 px badge on the first title line, even when the title has two. A line height
    // of 24 would put it at 16 + 2 = 18.
    paintBadge(painter, QPoint(width() - left - badge, 16 + (title.height() - 20) / 2));
    y += 8;
    painter.setFont(bodyFont());
    painter.setPen(OrvatColors::secondaryText);
    const QStringList bodyLines = wrapped(bodyText(), bodyFont(), textWidth, 3);
    for (const QString &line : bodyLines) {
        painter.drawText(QRect(left, y, textWidth, body.height()), Qt::AlignLeft, line);
        y += body.height();
    }
    if (bodyLines.isEmpty())
        y += body.height();
    y += 12;
    const QString go = QStringLiteral("去发帖 ›");
    const int goWidth = body.horizontalAdvance(go);
    // The counts give way to the call on the right: they are elided to end 8 px before it.
    painter.drawText(QRect(left, y, textWidth - goWidth - 8, body.height()), Qt::AlignLeft,
                     body.elidedText(countsText(), Qt::ElideRight, textWidth - goWidth - 8));
    painter.setPen(OrvatColors::brand);
    painter.drawText(QRect(width() - left - goWidth, y, goWidth, body.height()), Qt::AlignRight,
                     go);
}

void CreatorCommunityGuideCard::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    m_focusRing = focusRingAfter(*event, m_focusRing);
    update();
}

void CreatorCommunityGuideCard::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    m_focusRing = focusRingAfter(*event, m_focusRing);
    update();
}

// CreatorListFooterRow

CreatorListFooterRow::CreatorListFooterRow(QWidget *parent)
    : QWidget(parent)
    , m_button(new QPushButton(this))
{
    setObjectName(QStringLiteral("creator-list-footer"));
    m_button->setObjectName(QStringLiteral("creator-load-more"));
    styleDiscoverOutlinedButton(m_button);
    m_button->hide();
    connect(m_button, &QPushButton::clicked, this, [this] {
        // The state is checked at the moment of the click, so a click in another state asks for
        // nothing.
        if (m_footer == CreatorListFooter::more || m_footer == CreatorListFooter::failed)
            emit loadRequested();
    });
}

// The button is used for loading, failed and more. For none and end the text stays empty, and that
// emptiness is what hides the button below.
void CreatorListFooterRow::set(CreatorListFooter footer)
{
    m_footer = footer;
    QString text;
    switch (footer) {
    case CreatorListFooter::loading:
        text = QStringLiteral("加载中…");
        break;
    case CreatorListFooter::failed:
        text = QStringLiteral("加载失败，点击重试");
        break;
    case CreatorListFooter::more:
        text = QStringLiteral("加载更多");
        break;
    case CreatorListFooter::none:
    case CreatorListFooter::end:
        break;
    }
    m_button->setText(text);
    m_button->setAccessibleName(text);
    m_button->setEnabled(footer != CreatorListFooter::loading);
    m_button->setVisible(!text.isEmpty());
    // Relies on m_footer being set above, as endText() reads the member and not the argument.
    setAccessibleName(footer == CreatorListFooter::end ? endText() : QString());
    // The row may keep its size while the button's size hint changes with its text, so the button
    // is placed again by hand. Null is fine here because the handler does not use its event.
    resizeEvent(nullptr);
    updateGeometry();
    update();
}

QString CreatorListFooterRow::endText() const
{
    return m_footer == CreatorListFooter::end ? QStringLiteral("没有更多了") : QString();
}

// The end line adds 16, matching the 8 px insets above and below in paintEvent. The button adds
// 24: the 12 px top offset from resizeEvent and as much below. With no footer the row takes no
// height.
int CreatorListFooterRow::heightForWidth(int) const
{
    if (m_footer == CreatorListFooter::end)
        return QFontMetrics(orvatFont(12)).height() + 16;
    if (m_footer == CreatorListFooter::none)
        return 0;
    return m_button->sizeHint().height() + 24;
}

QSize CreatorListFooterRow::sizeHint() const
{
    return {360, heightForWidth(360)};
}

void CreatorListFooterRow::resizeEvent(QResizeEvent *)
{
    const int h = m_button->sizeHint().height();
    m_button->setGeometry(16, 12, std::max(0, width() - 32), h);
}

void CreatorListFooterRow::paintEvent(QPaintEvent *)
{
    // In the other states the button, if shown, draws itself and the row has nothing to paint.
    if (m_footer != CreatorListFooter::end)
        return;
    QPainter painter(this);
    painter.setFont(orvatFont(12));
    painter.setPen(kEndColor);
    painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter, endText());
}

} // namespace orvat
