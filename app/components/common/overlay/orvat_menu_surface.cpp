/*
 * Shows a card of clickable rows at a place chosen by a function the caller supplies. The labels
 * give a natural size, that function turns it into the card's rectangle, and the surface adds a
 * margin for the shadow, which resizeEvent takes off again. The surface paints the shadow, the
 * card its background, and the masked scroll area holds the rows on top. Rows know nothing of each
 * other: a click goes to choose() and an arrow step to a callback that searches the row list.
 */
#include "orvat_menu_surface.h"

#include "app/components/common/buttons/focus_row_button.h"
#include "app/components/common/detail/orvat_shadow.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/button_keyboard_support.h"

#include <QAbstractButton>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace orvat {

namespace {

constexpr int sidePadding = 16;
constexpr int iconSide = 20;
constexpr int iconGap = 12;
constexpr int labelPixelSize = 15;

// A rounded rectangle as whole pixels; those the curve only partly covers are
// left out, the card paints the smooth edge under them.
QRegion roundedRegion(const QSize &size, int radius)
{
    const int w = size.width();
    const int h = size.height();
    // The radius is capped at half the shorter side, so opposite corners can't overlap.
    const int r = std::min({radius, w / 2, h / 2});
    if (r <= 0)
        return QRegion(0, 0, w, h);
    // The band between the corners has the full width; the loop adds the curved lines above and
    // below it in mirrored pairs.
    QRegion region(0, r, w, h - 2 * r);
    for (int y = 0; y < r; ++y) {
        // The vertical distance from the corner's centre to the middle of this pixel line.
        const qreal dy = r - y - 0.5;
        // How far the line is cut in at each end, rounded up to drop partly covered pixels. With r
        // = 12 and y = 0, dy is 11.5, the root is about 3.43 and 8.57 becomes 9; in a region 200
        // wide that line covers 182 pixels.
        const int inset = int(std::ceil(r - std::sqrt(std::max(0.0, qreal(r * r) - dy * dy))));
        // In a very small region nothing may be left of a line: for 2 by 2 with radius 1 the inset
        // is 1 and the width 0.
        if (w - 2 * inset <= 0)
            continue;
        region += QRect(inset, y, w - 2 * inset, 1);
        region += QRect(inset, h - 1 - y, w - 2 * inset, 1);
    }
    return region;
}

// Shared by naturalWidth() and paintEvent, so a label is measured in the font it is drawn in.
QFont labelFont()
{
    return orvatFont(labelPixelSize, 400);
}

} // namespace

struct OrvatMenuSurface::Paint
{
    OrvatShadowPainter shadow{{QColor(0, 0, 0, 0x24), 16, QPointF(0, 4)}};
};

class OrvatMenuSurface::Card : public QWidget
{
public:
    Card(int radius, QWidget *parent)
        : QWidget(parent)
        , m_radius(radius)
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::surface);
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    int m_radius;
};

class OrvatMenuSurface::Divider : public QWidget
{
public:
    explicit Divider(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("orvat-menu-divider"));
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), OrvatColors::outline);
    }
};

// One entry as a button. It leaves arrow keys to onStep, since it has no view of the other rows.
class OrvatMenuSurface::Row : public FocusRowButton
{
public:
    Row(const OrvatMenuEntry &entry, int height, QWidget *parent)
        : FocusRowButton(parent)
        , m_icon(entry.icon)
        , m_destructive(entry.destructive)
    {
        setText(entry.label);
        setAccessibleName(entry.label);
        // A disabled button emits no clicked(), and both the arrow steps and the initial focus
        // pass it over.
        setEnabled(entry.enabled);
        setFixedHeight(height);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        installButtonKeyboardSupport(this);
    }

    // The width at which the label isn't elided. A label 100 wide needs 32 + 100 + 1 = 133, or 165
    // with an icon; the extra pixel leaves a text box of 101.
    int naturalWidth() const
    {
        int width = 2 * sidePadding + QFontMetrics(labelFont()).horizontalAdvance(text()) + 1;
        if (!m_icon.isNull())
            width += iconSide + iconGap;
        return width;
    }

    QSize sizeHint() const override { return {naturalWidth(), height()}; }

    // Set by the surface and called with this row and the signed number of steps.
    std::function<void(Row *, int)> onStep;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A disabled row gets no background; for the others pressed goes before focused, and
        // focused before hovered.
        if (isEnabled()) {
            if (isDown())
                painter.fillRect(rect(), OrvatColors::withOpacity(OrvatColors::text, 0.08));
            else if (focusRingShown())
                painter.fillRect(rect(), OrvatColors::brandTint);
            else if (underMouse())
                painter.fillRect(rect(), OrvatColors::withOpacity(OrvatColors::text, 0.04));
        }
        const QColor base = m_destructive ? OrvatColors::error : OrvatColors::text;
        const QColor color = isEnabled() ? base : OrvatColors::withOpacity(base, 0.38);
        int x = sidePadding;
        if (!m_icon.isNull()) {
            const QRect iconBox(x, (height() - iconSide) / 2, iconSide, iconSide);
            m_icon.paint(&painter, iconBox, Qt::AlignCenter,
                         isEnabled() ? QIcon::Normal : QIcon::Disabled);
            x += iconSide + iconGap;
        }
        const QFont font = labelFont();
        painter.setFont(font);
        painter.setPen(color);
        // Starts after the icon, at x = 48, or at 16 without one. The width is held at 0 when the
        // row is too narrow for any text.
        const QRect textBox(x, 0, std::max(0, width() - x - sidePadding), height());
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(font).elidedText(text(), Qt::ElideRight, textBox.width()));
    }

    // Without a callback the step is reported as not handled. With one it returns true even if no
    // other enabled row was found.
    bool moveFocusBy(int step) override
    {
        if (!onStep)
            return false;
        onStep(this, step);
        return true;
    }

private:
    QIcon m_icon;
    bool m_destructive = false;
};

// The scroll area is a child of the card, so m_card has to stay declared before m_scroll in the
// class: members are initialised in declaration order.
OrvatMenuSurface::OrvatMenuSurface(QList<OrvatMenuEntry> entries, Style style,
                                   CardPlacement placement, QWidget *parent)
    : OrvatOverlaySurface(parent)
    , m_style(style)
    , m_placement(std::move(placement))
    , m_card(new Card(style.cornerRadius, this))
    , m_scroll(new QScrollArea(m_card))
    , m_paint(std::make_unique<Paint>())
{
    setObjectName(QStringLiteral("orvat-menu-surface"));
    m_card->setObjectName(QStringLiteral("orvat-menu"));
    Transition transition;
    transition.open = std::chrono::milliseconds(120);
    transition.close = std::chrono::milliseconds(120);
    transition.openCurve = QEasingCurve(QEasingCurve::OutCubic);
    transition.closeCurve = QEasingCurve(QEasingCurve::InCubic);
    setTransition(transition);

    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("orvat-menu-entries"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0)
            column->addWidget(new Divider(list));
        auto *row = new Row(entries.at(i), style.rowHeight, list);
        row->setObjectName(QStringLiteral("orvat-menu-entry-%1").arg(i));
        // The position among all entries, disabled ones included, so it matches the list the
        // caller passed in.
        const int index = int(i);
        connect(row, &QAbstractButton::clicked, this, [this, index] { choose(index); });
        // m_rows is still being filled when this is created, but it is read only when called, so
        // the later rows are found too.
        row->onStep = [this](Row *from, int step) {
            const qsizetype here = m_rows.indexOf(from);
            qsizetype target = here;
            const int direction = step > 0 ? 1 : -1;
            // Walks in one direction and counts only enabled rows as moves. With the middle of
            // three rows disabled, a step of 1 from row 0 passes row 1 and lands on row 2. If the
            // rows run out first, the last enabled one found is the target.
            for (qsizetype i = here + direction, moves = std::abs(step);
                 i >= 0 && i < m_rows.size() && moves > 0; i += direction) {
                if (m_rows.at(i)->isEnabled()) {
                    target = i;
                    --moves;
                }
            }
            // With no enabled row in that direction the focus stays where it is.
            if (target != here)
                m_rows.at(target)->setFocus(Qt::TabFocusReason);
        };
        column->addWidget(row);
        m_rows << row;
    }
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(list);
    // Has to follow setWidget(), which turns the fill on; the card's background would otherwise be
    // covered.
    list->setAutoFillBackground(false);
}

OrvatMenuSurface::~OrvatMenuSurface() = default;

// Three rows of 48 give 144 + 2 = 146. The check for no rows avoids a height of -1.
int OrvatMenuSurface::contentHeight(int rowHeight, int count)
{
    return count <= 0 ? 0 : rowHeight * count + (count - 1);
}

QWidget *OrvatMenuSurface::card() const
{
    return m_card;
}

// Renames the card, not the surface, which stays "orvat-menu-surface".
void OrvatMenuSurface::setSurfaceKey(const QString &key)
{
    m_card->setObjectName(key);
}

// Row is private to the class, so the rows are returned as plain buttons, in the order of the
// entries.
QList<QAbstractButton *> OrvatMenuSurface::entryWidgets() const
{
    QList<QAbstractButton *> result;
    for (Row *row : m_rows)
        result << row;
    return result;
}

// The widest label decides the width, within the style's limits: with the defaults 90 becomes 112
// and 400 becomes 280, where long labels are elided. The minimum must not exceed the maximum, as
// std::clamp requires. Without entries the height is 0.
QSize OrvatMenuSurface::naturalSize() const
{
    int width = 0;
    for (const Row *row : m_rows)
        width = std::max(width, row->naturalWidth());
    width = std::clamp(width, m_style.minWidth, m_style.maxWidth);
    return {width, contentHeight(m_style.rowHeight, int(m_rows.size()))};
}

QMargins OrvatMenuSurface::shadowMargins() const
{
    return m_paint->shadow.extent();
}

// The placement function must be set, since calling an empty std::function throws. It may return a
// card shorter than the natural size; the rows then scroll.
QRect OrvatMenuSurface::placeIn(const QRect &area) const
{
    return m_placement(area, naturalSize()).marginsAdded(shadowMargins());
}

// Read from the card widget, so it is up to date only once resizeEvent has placed the card.
QRect OrvatMenuSurface::visibleRect() const
{
    return m_card->geometry();
}

void OrvatMenuSurface::resizeEvent(QResizeEvent *event)
{
    OrvatOverlaySurface::resizeEvent(event);
    // Removes the margins placeIn added, which puts the card exactly on the rectangle the
    // placement function returned.
    m_card->setGeometry(rect().marginsRemoved(shadowMargins()));
    m_scroll->setGeometry(m_card->rect());
    // The row backgrounds are square and would cover the card's rounded corners without this mask.
    // It depends on the card's size, so it is rebuilt on each resize, after the card has been
    // placed.
    m_scroll->setMask(roundedRegion(m_card->size(), m_style.cornerRadius));
}

void OrvatMenuSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_paint->shadow.paint(painter, QRectF(m_card->geometry()), m_style.cornerRadius);
}

// Focuses the first enabled entry, so the arrow keys have a row to start from. If all entries are
// disabled no row gets the focus.
void OrvatMenuSurface::presented()
{
    for (Row *row : std::as_const(m_rows)) {
        if (row->isEnabled()) {
            row->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void OrvatMenuSurface::choose(int index)
{
    // Only the current menu answers, and only once.
    if (!isCurrent())
        return;
    close(index);
}

} // namespace orvat
