/*
 * Draws a post as one clickable card and stacks its parts by hand. arrange() is the centre:
 * heightForWidth() and the size hints run it to measure, relayout() runs it to place, so both
 * follow the same rules. New texts, a resize, a part shown or hidden and a part's layout request
 * lead to relayout(); except after a resize, updateGeometry() follows, so the surrounding layout
 * asks for the height again.
 */
#include "post_feed_card.h"

#include "app/components/common/buttons/focus_ring.h"
#include "app/constants/orvat_colors.h"
#include "app/core/widgets/accessible_button.h"
#include "post_card_text.h"

#include <QAccessible>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

namespace orvat {

namespace {

// Space around the card in a list, and inside its border.
const QMargins kOuter(12, 6, 12, 6);
constexpr int kPadding = 14;
constexpr int kRadius = 16;
// Between the parts stacked in the card.
constexpr int kGap = 8;
constexpr int kHintWidth = 390;

constexpr QColor kBorder{0xEB, 0xEA, 0xE6};
constexpr QColor kHoveredFace{0xFB, 0xFB, 0xF9};
constexpr QColor kPressedFace{0xF4, 0xF4, 0xF1};

QString shownText(const QString &text)
{
    return text.trimmed();
}

// Takes the height for this width where the part supports it, its size hint otherwise, and never
// less than its minimum height.
int partHeight(const QWidget *part, int width)
{
    // isHidden() tells whether the part itself was hidden; isVisible() would also be false while
    // the card is not yet shown, and the card would measure as empty.
    if (!part || part->isHidden())
        return 0;
    int h = part->hasHeightForWidth() ? part->heightForWidth(width) : -1;
    if (h < 0)
        h = part->sizeHint().height();
    return std::max({h, part->minimumHeight(), 0});
}

} // namespace

PostFeedCard::PostFeedCard(QWidget *header, QWidget *media, QWidget *actions, QWidget *parent)
    : QAbstractButton(parent)
    , m_header(header)
    , m_media(media)
    , m_actions(actions)
    , m_title(new PostCardText(OrvatTextStyles::bodyLarge.withWeight(600), 2, this))
    , m_body(new PostCardText(OrvatTextStyles::bodyMedium, 3, this))
    , m_footnote(new PostCardText(OrvatTextStyles::bodySmall.withPixelSize(12), 1, this))
{
    installAccessibleButtons();
    setObjectName(QStringLiteral("post_feed_card"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_title->setObjectName(QStringLiteral("post_card_title"));
    m_body->setObjectName(QStringLiteral("post_card_body"));
    m_footnote->setObjectName(QStringLiteral("post_card_footnote"));
    for (QWidget *part : {m_header, m_media, m_actions}) {
        if (!part)
            continue;
        part->setParent(this);
        // A part that grows or shrinks moves the ones below it.
        part->installEventFilter(this);
    }
    // Without texts the labels take neither height nor gap.
    m_title->hide();
    m_body->hide();
    m_footnote->hide();
    connect(this, &QAbstractButton::clicked, this, &PostFeedCard::tapped);
    refreshAccessibleName();
}

PostFeedCard::~PostFeedCard() = default;

// Each label's visibility is settled before relayout(), because arrange() goes by it. Text of
// nothing but blanks trims to empty and hides its label.
void PostFeedCard::setTexts(QString title, QString body, std::optional<QString> footnote)
{
    const auto set = [](PostCardText *label, const QString &text) {
        const QString shown = shownText(text);
        label->setText(shown);
        label->setVisible(!shown.isEmpty());
    };
    set(m_title, title);
    set(m_body, body);
    set(m_footnote, footnote.value_or(QString()));
    refreshAccessibleName();
    relayout();
    updateGeometry();
    update();
}

QString PostFeedCard::titleText() const
{
    return titleShown() ? m_title->text() : QString();
}

QString PostFeedCard::bodyText() const
{
    return bodyShown() ? m_body->text() : QString();
}

QString PostFeedCard::footnoteText() const
{
    return footnoteShown() ? m_footnote->text() : QString();
}

bool PostFeedCard::titleShown() const
{
    return !m_title->isHidden();
}

bool PostFeedCard::bodyShown() const
{
    return !m_body->isHidden();
}

bool PostFeedCard::footnoteShown() const
{
    return !m_footnote->isHidden();
}

// Measuring and placing share this one pass, so the height reported is the height used. At width
// 390 the inner width is 390 - 2 * (12 + 14) = 338 and the first part starts at 6 + 14 = 20. A 44
// px header and a 24 px title alone give 20 + 44 + 8 + 24 + 20 = 116.
int PostFeedCard::arrange(int width, bool place) const
{
    // Worked out from the parts rather than a layout: a pooled row is
    // measured before it is ever shown, when a layout counts no child.
    const QMargins inside = kOuter + QMargins(kPadding, kPadding, kPadding, kPadding);
    const int inner = std::max(1, width - inside.left() - inside.right());
    int y = inside.top();
    bool first = true;
    for (QWidget *part : {m_header, static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_body),
                          m_media, static_cast<QWidget *>(m_footnote), m_actions}) {
        const int h = partHeight(part, inner);
        if (h <= 0) {
            // A skipped part adds no gap, and is flattened so that an old geometry does not
            // overlap the others.
            if (place && part)
                part->setGeometry(inside.left(), y, inner, 0);
            continue;
        }
        if (!first)
            y += kGap;
        first = false;
        if (place)
            part->setGeometry(inside.left(), y, inner, h);
        y += h;
    }
    return y + inside.bottom();
}

void PostFeedCard::relayout()
{
    if (width() > 0)
        arrange(width(), true);
}

int PostFeedCard::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize PostFeedCard::sizeHint() const
{
    return {kHintWidth, heightForWidth(kHintWidth)};
}

QSize PostFeedCard::minimumSizeHint() const
{
    // Width 0 lets the card be squeezed below the hint; the height remains the one for the hint's
    // width.
    return {0, heightForWidth(kHintWidth)};
}

void PostFeedCard::refreshAccessibleName()
{
    // Named after what it shows first; the parts speak for themselves.
    QString name = titleText();
    if (name.isEmpty())
        name = bodyText();
    if (name.isEmpty())
        name = QStringLiteral("动态");
    setAccessibleName(name);
}

bool PostFeedCard::event(QEvent *event)
{
    // A part asked for another size.
    if (event->type() == QEvent::LayoutRequest) {
        relayout();
        updateGeometry();
    }
    return QAbstractButton::event(event);
}

void PostFeedCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the half pixel inset puts the 1 px border on whole pixels.
    // The 2 px focus ring reaches half a pixel outside the face, which the outer margin has room
    // for.
    const QRectF box = QRectF(rect().marginsRemoved(kOuter)).adjusted(0.5, 0.5, -0.5, -0.5);
    QPen pen(m_focusRing ? OrvatColors::brand : kBorder, m_focusRing ? 2 : 1);
    painter.setPen(pen);
    painter.setBrush(isDown() ? kPressedFace : underMouse() ? kHoveredFace : OrvatColors::surface);
    painter.drawRoundedRect(box, kRadius, kRadius);
}

void PostFeedCard::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    relayout();
}

bool PostFeedCard::eventFilter(QObject *watched, QEvent *event)
{
    // These two events report a part's own show or hide, even while the card is not on screen. The
    // text labels need no watching, as setTexts() lays out after changing them.
    if ((watched == m_header || watched == m_media || watched == m_actions) &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        relayout();
        updateGeometry();
    }
    return QAbstractButton::eventFilter(watched, event);
}

void PostFeedCard::focusInEvent(QFocusEvent *event)
{
    m_focusRing = focusRingAfter(*event, m_focusRing);
    QAbstractButton::focusInEvent(event);
    update();
}

void PostFeedCard::focusOutEvent(QFocusEvent *event)
{
    m_focusRing = focusRingAfter(*event, m_focusRing);
    QAbstractButton::focusOutEvent(event);
    update();
}

void PostFeedCard::keyPressEvent(QKeyEvent *event)
{
    // Enter without modifiers goes through click(), so it ends in tapped() just as a mouse click
    // does; other keys, Space among them, are left to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PostFeedCard::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    // The face colour depends on underMouse(), which is read when painting.
    update();
}

void PostFeedCard::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

} // namespace orvat
