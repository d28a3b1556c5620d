/*
 * Paints the quick action cards and keeps their counts. MineQuickActions creates one card per
 * entry, hands them all to a sideways scrolling layout and turns a click on a card into
 * openRequested with that card's location. setStats passes the counts to the cards by position, so
 * its list and the entries must stay in the same order. A card's location also selects its glyph.
 */
#include "mine_quick_actions.h"

#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/widgets/accessible_button.h"
#include "mine_quick_actions_layout.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvat {

namespace {

// The width is both hint and minimum for a card, which may grow wider. The height is fixed and has
// to hold the rows that paintEvent stacks.
constexpr int kCardWidth = 64;
constexpr int kCardHeight = 78;
constexpr int kGap = 8;
constexpr int kIcon = 30;

// The small glyph of each action, drawn in brand green on a tint.
void paintGlyph(QPainter &painter, const QString &location, const QRectF &box)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::brandTint);
    painter.drawRoundedRect(box, 10, 10);
    QPen pen(OrvatColors::brand, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The 30 pixel box less 8 on each side leaves a 14 by 14 area, and the offsets below are
    // chosen for that size.
    const QRectF g = box.adjusted(8, 8, -8, -8);
    QPainterPath path;
    // Each branch only adds to the path, and the single drawPath at the end strokes it with the
    // round pen.
    if (location == AppRoutes::mineFollowedCreators) {
        path.addEllipse(QRectF(g.center().x() - 3.5, g.top(), 7, 7));
        path.moveTo(g.left() + 1, g.bottom());
        path.cubicTo(g.left() + 2, g.top() + 8, g.right() - 2, g.top() + 8, g.right() - 1, g.bottom());
    } else if (location == AppRoutes::minePosts) {
        path.addRoundedRect(g, 2, 2);
        path.moveTo(g.left() + 3, g.top() + 5);
        path.lineTo(g.right() - 3, g.top() + 5);
        path.moveTo(g.left() + 3, g.center().y() + 1);
        path.lineTo(g.right() - 5, g.center().y() + 1);
    } else if (location == AppRoutes::mineGroups) {
        path.addEllipse(QRectF(g.left(), g.top() + 1, 6, 6));
        path.addEllipse(QRectF(g.right() - 6, g.top() + 1, 6, 6));
        path.moveTo(g.left(), g.bottom());
        path.lineTo(g.right(), g.bottom());
        path.moveTo(g.center().x(), g.top() + 9);
        path.lineTo(g.center().x(), g.bottom() - 2);
    } else if (location == AppRoutes::mineCircles) {
        path.addEllipse(g);
        path.addEllipse(g.adjusted(4, 4, -4, -4));
    } else {
        // A diamond for every location not matched above; among the entries of MineQuickActions
        // that is mineFavorites.
        path.moveTo(g.center().x(), g.top());
        path.lineTo(g.right() - 1, g.center().y() - 1);
        path.lineTo(g.center().x(), g.bottom());
        path.lineTo(g.left() + 1, g.center().y() - 1);
        path.closeSubpath();
    }
    painter.drawPath(path);
}

} // namespace

MineQuickActionCard::MineQuickActionCard(QString label, QString location, QWidget *parent)
    : FocusRingButton(parent)
    , m_label(std::move(label))
    , m_location(std::move(location))
{
    installAccessibleButtons();
    setObjectName(QStringLiteral("mine-quick-action"));
    setCursor(Qt::PointingHandCursor);
    // paintEvent draws m_label itself; the button's text gives the same label to code that reads
    // the button, such as accessibility.
    setText(m_label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MineQuickActionCard::setCount(std::optional<qint64> count)
{
    m_count = count;
    // Read out as shown: the label, then the count when there is one.
    setAccessibleDescription(count ? QString::number(*count) : QString());
    update();
}

QSize MineQuickActionCard::sizeHint() const
{
    return {kCardWidth, kCardHeight};
}

// Equal to the hint, so a layout can't squeeze a card below 64. A row short of room has to scroll.
QSize MineQuickActionCard::minimumSizeHint() const
{
    return sizeHint();
}

void MineQuickActionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset puts the 1 pixel border on whole pixels and keeps it inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(focusRingShown() ? OrvatColors::brand : OrvatColors::outline,
                        focusRingShown() ? 1.5 : 1));
    painter.setBrush(isDown() ? OrvatColors::pageBackground : OrvatColors::surface);
    painter.drawRoundedRect(card, 12, 12);
    const QRectF icon((width() - kIcon) / 2.0, 8, kIcon, kIcon);
    paintGlyph(painter, m_location, icon);
    painter.setPen(OrvatColors::text);
    painter.setFont(orvatFont(15, 700));
    // The icon spans 8 to 38, the count 40 to 60 and the label 60 to 76, within the card's 78. The
    // count's box is reserved even when there is no count, so the label doesn't jump once one
    // arrives.
    const QRectF countBox(0, icon.bottom() + 2, width(), 20);
    // Tests for presence and not for value, so a count of 0 is drawn as "0".
    if (m_count)
        painter.drawText(countBox, Qt::AlignCenter, QString::number(*m_count));
    painter.setPen(OrvatColors::secondaryText);
    painter.setFont(orvatFont(12));
    painter.drawText(QRectF(0, countBox.bottom(), width(), 16), Qt::AlignCenter, m_label);
}

MineQuickActions::MineQuickActions(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mine-quick-actions"));
    // To add an entry, add its count at the same position in setStats and, if wanted, its glyph in
    // paintGlyph.
    const std::pair<const char *, QString> entries[] = {
        {"关注", AppRoutes::mineFollowedCreators}, {"动态", AppRoutes::minePosts},
        {"社群", AppRoutes::mineGroups},           {"社区", AppRoutes::mineCircles},
        {"收藏", AppRoutes::mineFavorites},
    };
    QList<QWidget *> widgets;
    for (const auto &[label, location] : entries) {
        auto *card = new MineQuickActionCard(QString::fromUtf8(label), location);
        connect(card, &QAbstractButton::clicked, this,
                [this, card] { emit openRequested(card->location()); });
        m_cards.append(card);
        widgets.append(card);
    }
    // Five cards of 64 with four gaps of 8 need 352 pixels; in less width the row scrolls.
    m_layout = new MineQuickActionsLayout(widgets, kGap, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_layout);
}

void MineQuickActions::setStats(const std::optional<MineStats> &stats)
{
    // One value per card, in the order of the entries. Without stats they are all empty, which
    // clears counts shown before. The loop runs over m_cards, so this list must not be shorter.
    const std::optional<qint64> counts[] = {
        stats ? std::optional(stats->followingCreators) : std::nullopt,
        stats ? std::optional(stats->postsCount) : std::nullopt,
        stats ? std::optional(stats->joinedGroups) : std::nullopt,
        stats ? std::optional(stats->joinedCommunities) : std::nullopt,
        stats ? std::optional(stats->favoritesCount) : std::nullopt,
    };
    for (int i = 0; i < m_cards.size(); ++i)
        m_cards[i]->setCount(counts[i]);
}

} // namespace orvat
