/*
 * Paints a one-column picker and turns mouse, wheel, keyboard and accessibility input into a
 * chosen index. The state is that index plus a pixel offset, which equals index * itemHeight at
 * rest and moves freely during a drag. Each kind of input ends in setCurrentIndex(), which clamps,
 * snaps the offset and emits a signal if the index changed, whereas setItems() replaces the state
 * silently. itemRect() converts the offset into positions, and painting, clicks and the accessible
 * entries share it, so they agree on where an entry is. The accessible classes read the wheel live
 * and keep no copy of its entries.
 */
#include "profile_wheel.h"

#include "app/components/common/buttons/focus_ring.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/accessible_part.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace orvat {

namespace {

// Vertical pixels the pointer must travel before a press becomes a drag; a shake of 3 still counts
// as a click.
constexpr int kDragSlop = 4;

// One entry as assistive technology sees it. It knows just the wheel and an index, and the list
// may shrink while a client still holds it, so the queries check isValid() before touching the
// entry.
class WheelItemAccessible final : public AccessiblePart
{
public:
    WheelItemAccessible(ProfileWheel *wheel, int index)
        : AccessiblePart(wheel)
        , m_index(index)
    {}

    bool isValid() const override { return wheel() && m_index < wheel()->items().size(); }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        return wheel()->items().at(m_index);
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // An entry cut off by the wheel's edge reports its visible part; one wholly outside
        // reports an empty rectangle.
        const QRect local = wheel()->itemRect(m_index).intersected(wheel()->rect());
        return onScreen(local);
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        const bool current = m_index == wheel()->currentIndex();
        s.selected = current;
        // Keyboard focus belongs to the wheel widget; the chosen entry is reported as focused on
        // its behalf.
        s.focused = current && wheel()->hasFocus();
        s.offscreen = !wheel()->itemRect(m_index).intersects(wheel()->rect());
        s.invisible = !wheel()->isVisible();
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && isValid())
            wheel()->setCurrentIndex(m_index);
    }
    int index() const { return m_index; }

private:
    ProfileWheel *wheel() const { return static_cast<ProfileWheel *>(owner()); }

    int m_index;
};

class WheelAccessible final : public QAccessibleWidget
{
public:
    explicit WheelAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::List)
    {}

    ProfileWheel *wheel() const { return static_cast<ProfileWheel *>(widget()); }
    int childCount() const override { return int(wheel()->items().size()); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // The index is checked above because the entry is created from it unquestioned.
        return m_items.get(index, [&] { return new WheelItemAccessible(wheel(), index); });
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (const auto *item = dynamic_cast<const WheelItemAccessible *>(child))
            return item->index();
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint local = wheel()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i) {
            if (wheel()->itemRect(i).contains(local))
                return child(i);
        }
        return nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        return wheel()->hasFocus() ? child(wheel()->currentIndex()) : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        // The chosen entry is read with the list's name.
        if (t == QAccessible::Value)
            return wheel()->currentText();
        return QAccessibleWidget::text(t);
    }
    void clearItems() { m_items.clear(); }

private:
    mutable AccessibleParts<int> m_items;
};

// Returning null for other classes lets Qt go on to its remaining factories.
QAccessibleInterface *wheelAccessibleFactory(const QString &key, QObject *object)
{
    if (key == QLatin1String(ProfileWheel::staticMetaObject.className()) && object->isWidgetType())
        return new WheelAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

// The static local runs its initialiser once per process, so many wheels register a single
// factory. The constructor calls this, so the factory is in place before a wheel can be queried.
void installWheelAccessible()
{
    static const bool installed = [] {
        QAccessible::installFactory(wheelAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

ProfileWheel::ProfileWheel(QWidget *parent)
    : QWidget(parent)
{
    installWheelAccessible();
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::OpenHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Five rows of 40 make 200 pixels. The odd row count puts the chosen entry in the middle with two
// neighbours on each side.
QSize ProfileWheel::sizeHint() const
{
    return {96, itemHeight * visibleRows};
}

QSize ProfileWheel::minimumSizeHint() const
{
    return {48, itemHeight * visibleRows};
}

// An empty list keeps m_current at 0, which fails this test and yields an empty string.
QString ProfileWheel::currentText() const
{
    return m_current < m_items.size() ? m_items.at(m_current) : QString();
}

// The offset that centres the last entry: 12 entries give 11 * 40 = 440, and none or one gives 0.
qreal ProfileWheel::maxOffset() const
{
    return qreal(std::max<qsizetype>(0, m_items.size() - 1)) * itemHeight;
}

// Emits no currentIndexChanged, so a handler of that signal can refill wheels without starting a
// loop. A current of 30 in a list of 28 becomes 27, and a drag in progress is abandoned.
void ProfileWheel::setItems(const QStringList &items, int current)
{
    const bool sameItems = items == m_items;
    m_items = items;
    m_current = items.isEmpty() ? 0 : std::clamp(current, 0, int(items.size()) - 1);
    m_offset = restingOffset();
    m_pressed = false;
    m_dragged = false;
    if (!sameItems && QAccessible::isActive()) {
        // The old entry objects go before the reset is announced, so clients that ask again in
        // response get entries for the new list.
        if (auto *face = dynamic_cast<WheelAccessible *>(QAccessible::queryAccessibleInterface(this)))
            face->clearItems();
        QAccessibleTableModelChangeEvent reset(this, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&reset);
    }
    update();
}

// The offset is snapped and repainted even when the index stays the same, because a short drag
// that ends nearest the old entry must still spring back. The signal comes last: its handler may
// call setItems() on this very wheel, so nothing here may rely on the old state afterwards.
void ProfileWheel::setCurrentIndex(int index)
{
    if (m_items.isEmpty())
        return;
    const int clamped = std::clamp(index, 0, int(m_items.size()) - 1);
    const bool moved = clamped != m_current;
    m_current = clamped;
    m_offset = restingOffset();
    update();
    if (!moved)
        return;
    announceCurrent();
    emit currentIndexChanged(m_current);
}

void ProfileWheel::announceCurrent()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent selection(this, QAccessible::Selection);
    selection.setChild(m_current);
    QAccessible::updateAccessibility(&selection);
    // Focus moves between entries without the widget itself gaining or losing it, so the move has
    // to be reported by hand.
    if (hasFocus()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(m_current);
        QAccessible::updateAccessibility(&focus);
    }
    QAccessibleValueChangeEvent value(this, currentText());
    QAccessible::updateAccessibility(&value);
}

// In a wheel 200 high, the chosen entry at rest has its top at 100 - 20 = 80, the one before it at
// 40 and the one after at 120. Entries scrolled out of view get rectangles outside the widget.
QRect ProfileWheel::itemRect(int index) const
{
    const qreal centre = height() / 2.0;
    const qreal top = centre - itemHeight / 2.0 + qreal(index) * itemHeight - m_offset;
    return QRect(0, int(std::lround(top)), width(), itemHeight);
}

void ProfileWheel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal centre = height() / 2.0;
    const QRectF band(4, centre - itemHeight / 2.0, width() - 8, itemHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::brandTint);
    painter.drawRoundedRect(band, 8, 8);

    const QFont chosen = orvatFont(17, 600);
    const QFont other = orvatFont(15, 400);
    // Limits painting to entries near the view, erring on the wide side so that partly visible
    // rows are drawn. At offset 400 and height 200 this gives 7 to 14, while 8 to 12 are in view.
    const int first = std::max(0, int(std::floor((m_offset - centre) / itemHeight)));
    const int last = std::min(int(m_items.size()) - 1,
                              int(std::ceil((m_offset + centre) / itemHeight)) + 1);
    for (int i = first; i <= last; ++i) {
        const QRect box = itemRect(i);
        // Distance from the middle in rows. Opacity drops by 0.28 per row, so about 1, 0.72 and
        // 0.44 for the three rows from the band outwards, and never below 0.25.
        const qreal distance = std::abs(box.center().y() - centre) / itemHeight;
        // m_current does not change during a drag, so the emphasis then follows the entry nearest
        // the band instead.
        const bool current = i == m_current && !m_dragged;
        const bool nearest = std::abs(qreal(i) * itemHeight - m_offset) < itemHeight / 2.0;
        painter.setFont(current || (m_dragged && nearest) ? chosen : other);
        QColor color = current || (m_dragged && nearest) ? OrvatColors::text
                                                          : OrvatColors::secondaryText;
        color.setAlphaF(std::clamp(1.0 - distance * 0.28, 0.25, 1.0));
        painter.setPen(color);
        const QString label =
            painter.fontMetrics().elidedText(m_items.at(i), Qt::ElideRight, box.width() - 12);
        painter.drawText(box, Qt::AlignCenter, label);
    }

    if (m_focusRing && hasFocus()) {
        QPen ring(OrvatColors::brand, 2);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        // The inset of 1 keeps the 2-pixel stroke inside the band's edge.
        painter.drawRoundedRect(band.adjusted(1, 1, -1, -1), 8, 8);
    }
}

void ProfileWheel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_items.isEmpty()) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_dragged = false;
    m_pressY = event->position().y();
    // Moves are measured from this starting offset, not added up event by event, so clamping at an
    // end loses no pointer travel.
    m_pressOffset = m_offset;
    event->accept();
}

void ProfileWheel::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const qreal delta = event->position().y() - m_pressY;
    // Once a drag has begun, coming back within the slop does not turn it into a click again.
    if (!m_dragged && std::abs(delta) < kDragSlop)
        return;
    if (!m_dragged)
        setCursor(Qt::ClosedHandCursor);
    m_dragged = true;
    // Moving down lowers the offset, so the entries follow the pointer. From offset 400, 50 pixels
    // down gives 350, and a release there picks lround(8.75) = 9.
    m_offset = std::clamp(m_pressOffset - delta, 0.0, maxOffset());
    update();
}

void ProfileWheel::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    setCursor(Qt::OpenHandCursor);
    if (m_dragged) {
        // Cleared before the choice is made, so that repaints and signal handlers see a wheel at
        // rest.
        m_dragged = false;
        setCurrentIndex(int(std::lround(m_offset / itemHeight)));
        return;
    }
    // A click on a neighbour chooses it.
    for (int i = 0; i < m_items.size(); ++i) {
        // The release position decides; outside every entry the choice stays as it was.
        if (itemRect(i).contains(event->position().toPoint())) {
            setCurrentIndex(i);
            return;
        }
    }
}

void ProfileWheel::wheelEvent(QWheelEvent *event)
{
    // A usual mouse notch is 120 units, but touchpads send smaller amounts, so the rest is carried
    // over. Three events of 50 reach 150 at the third, which makes one step and leaves 30.
    // Division truncates towards zero, so both directions behave alike.
    m_wheelRemainder += event->angleDelta().y();
    const int steps = m_wheelRemainder / 120;
    if (steps == 0) {
        event->accept();
        return;
    }
    m_wheelRemainder -= steps * 120;
    // A positive delta means scrolling up, towards earlier entries.
    setCurrentIndex(m_current - steps);
    event->accept();
}

void ProfileWheel::keyPressEvent(QKeyEvent *event)
{
    // The targets may lie outside the list, such as -1 from Up on the first entry;
    // setCurrentIndex() clamps them and does nothing for an empty list.
    switch (event->key()) {
    case Qt::Key_Up:
        setCurrentIndex(m_current - 1);
        break;
    case Qt::Key_Down:
        setCurrentIndex(m_current + 1);
        break;
    case Qt::Key_PageUp:
        setCurrentIndex(m_current - visibleRows);
        break;
    case Qt::Key_PageDown:
        setCurrentIndex(m_current + visibleRows);
        break;
    case Qt::Key_Home:
        setCurrentIndex(0);
        break;
    case Qt::Key_End:
        setCurrentIndex(int(m_items.size()) - 1);
        break;
    default:
        // Keys the wheel has no use for go to the base class, which leaves them for the parent
        // widgets.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ProfileWheel::focusInEvent(QFocusEvent *event)
{
    // Updated on both gaining and losing focus, since each result feeds into the next call.
    m_focusRing = focusRingAfter(*event, m_focusRing);
    QWidget::focusInEvent(event);
    update();
}

void ProfileWheel::focusOutEvent(QFocusEvent *event)
{
    m_focusRing = focusRingAfter(*event, m_focusRing);
    QWidget::focusOutEvent(event);
    update();
}

} // namespace orvat
