/*
 * Shows a scrollable row of tabs whose colours and indicator follow a fractional position, taken
 * from the page controller or, without one, from the selected index. Tabs and indicator sit in a
 * content widget that is moved left by the scroll offset, while the edge fades stay on the strip.
 * Clicks and keys just emit tabSelected(); the selection changes when the owner calls
 * setSelectedIndex(). relayout() measures and places the tabs, then updatePosition() sets colours,
 * weights and indicator. A queued reveal scrolls the selected tab towards the middle.
 */
#include "orvat_sliding_tab_strip.h"

#include "app/components/common/buttons/focus_ring.h"
#include "app/components/common/detail/clock_animation.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/accessible_button.h"
#include "orvat_page_controller.h"
#include "stable_tab_label.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace orvat {

namespace {
constexpr qreal indicatorHeight = 2;
constexpr int labelWeight = 500;
constexpr int selectedLabelWeight = 700;
} // namespace

// One tab: a button that paints its hover shade, focus ring and badge itself and leaves the text
// to a child label. It neither keeps focus nor checks itself; the strip does both for it.
class OrvatSlidingTabStrip::Tab : public QAbstractButton
{
public:
    Tab(const QString &label, OrvatSlidingTabStrip *strip, QWidget *parent)
        : QAbstractButton(parent)
        , m_label(new StableTabLabel(label, this))
    {
        // Not painted here, since paintEvent() is replaced and the child label shows the text.
        setText(label);
        // A tab to assistive technology, selected while it is the current one.
        setAccessibleButtonRole(this, QAccessible::PageTab);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // Repaints the tab as the pointer enters and leaves, which the hover shade needs.
        setAttribute(Qt::WA_Hover);
        // A click focuses the strip, so arrow keys work right after it.
        setFocusPolicy(Qt::ClickFocus);
        // Focus aimed at a tab lands on the strip. rebuildTabs() has to undo this before it
        // deletes a tab.
        setFocusProxy(strip);
    }

    StableTabLabel *label() const { return m_label; }

    void layoutLabel()
    {
        const QSize size = m_label->sizeHint();
        // The label stays centred; a badge takes room on its right.
        const int badge = badgeWidth();
        // Label and badge are centred as one group: in a tab 100 wide, a label of 40 and a badge
        // room of 19 put the label at 20 and the badge at 63.
        m_label->setGeometry((width() - size.width() - badge) / 2,
                             (height() - size.height()) / 2, size.width(), size.height());
    }

    void setFocusRing(bool visible)
    {
        // updatePosition() calls this for every tab at each step of a move, so an unchanged state
        // must not repaint.
        if (m_focusRing == visible)
            return;
        m_focusRing = visible;
        update();
    }

    // The count beside the label; nothing for 0.
    void setBadge(int count)
    {
        const QString text = count <= 0 ? QString()
                             : count > 99 ? QStringLiteral("99+")
                                          : QString::number(count);
        // Compares the text and not the count: going from 100 to 150 still reads 99+.
        if (text == m_badge)
            return;
        m_badge = text;
        setAccessibleDescription(text.isEmpty() ? QString() : text + QStringLiteral("条未读"));
        update();
    }
    // The room the badge takes beside the label.
    int badgeWidth() const
    {
        if (m_badge.isEmpty())
            return 0;
        const QFontMetrics metrics(badgeFont());
        // At least as wide as it is high, so a digit 6 wide gets a circle of 16 and a text 20 wide
        // a pill of 30. The gap to the label is included.
        return kBadgeGap + std::max(kBadgeHeight, metrics.horizontalAdvance(m_badge) + 10);
    }

protected:
    // A click asks for the tab; the owner selects it.
    void nextCheckState() override {}
    void resizeEvent(QResizeEvent *) override { layoutLabel(); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Comes before the early return, because the badge shows without hover or focus too.
        paintBadge(painter);
        if (!(underMouse() || isDown() || m_focusRing))
            return;
        const QRectF labelBox = QRectF(m_label->geometry()).adjusted(-10, -6, 10, 6);
        // Kept inside the tab, with 3 pixels free at the bottom so that it does not touch the
        // 2-pixel indicator.
        const QRectF box = labelBox.intersected(QRectF(rect()).adjusted(1, 1, -1, -3));
        if (underMouse() || isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(OrvatColors::withOpacity(OrvatColors::brand, isDown() ? 0.12 : 0.06));
            painter.drawRoundedRect(box, 8, 8);
        }
        if (m_focusRing) {
            painter.setPen(QPen(OrvatColors::withOpacity(OrvatColors::brand, 0.6), 2));
            painter.setBrush(Qt::NoBrush);
            // Moved in by half the pen's width, so the ring's outer edge lies on the box; the
            // radius shrinks by the same 1.
            painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 7, 7);
        }
    }

private:
    static constexpr int kBadgeHeight = 16;
    static constexpr int kBadgeGap = 3;
    static QFont badgeFont() { return orvatFont(10, 600); }

    void paintBadge(QPainter &painter) const
    {
        if (m_badge.isEmpty())
            return;
        const QRect label = m_label->geometry();
        // QRect::right() is the last pixel inside the label, hence the + 1 before the gap.
        const QRectF badge(label.right() + 1 + kBadgeGap, label.top() - 2,
                           badgeWidth() - kBadgeGap, kBadgeHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::error);
        painter.drawRoundedRect(badge, kBadgeHeight / 2.0, kBadgeHeight / 2.0);
        painter.setPen(OrvatColors::surface);
        painter.setFont(badgeFont());
        painter.drawText(badge, Qt::AlignCenter, m_badge);
    }

    StableTabLabel *m_label;
    QString m_badge;
    bool m_focusRing = false;
};

// The line under the current tab. It is a child of the content, so it scrolls along with the tabs,
// and it lets the mouse through to the tab beneath.
class OrvatSlidingTabStrip::Indicator : public QWidget
{
public:
    explicit Indicator(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("orvat_sliding_tab_indicator"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // `exact` in the parent's coordinates; the widget covers it on whole pixels
    // and paints it at its fractional place.
    void place(const QRectF &exact)
    {
        m_exact = exact;
        // For an extent from 10.4 to 50.6 this covers pixels 10 to 50. A QRect made from two
        // corners includes the second one, hence the - 1.
        const QRect cover(
            QPoint(int(std::floor(exact.left())), int(std::floor(exact.top()))),
            QPoint(int(std::ceil(exact.right())) - 1, int(std::ceil(exact.bottom())) - 1));
        setGeometry(cover);
        // The fractional place may change while the whole-pixel geometry stays the same, and then
        // setGeometry() alone would not repaint.
        update();
    }

    QRectF exact() const { return m_exact; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::brand);
        const QRectF local = m_exact.translated(-QPointF(geometry().topLeft()));
        painter.drawRoundedRect(local, indicatorHeight / 2, indicatorHeight / 2);
    }

private:
    QRectF m_exact;
};

// Soft white edges where more tabs lie beyond the visible part of the strip.
class OrvatSlidingTabStrip::EdgeFade : public QWidget
{
public:
    explicit EdgeFade(QWidget *parent)
        : QWidget(parent)
    {
        // The fades lie over the outer tabs, which must stay clickable.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setEdges(bool left, bool right)
    {
        // setScroll() calls this at every step, while the edges seldom change.
        if (left == m_left && right == m_right)
            return;
        m_left = left;
        m_right = right;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        constexpr int fadeWidth = 24;
        QPainter painter(this);
        const QColor solid = OrvatColors::surface;
        const QColor clear = OrvatColors::withOpacity(OrvatColors::surface, 0);
        if (m_left) {
            QLinearGradient gradient(0, 0, fadeWidth, 0);
            gradient.setColorAt(0, solid);
            gradient.setColorAt(1, clear);
            painter.fillRect(QRect(0, 0, fadeWidth, height()), gradient);
        }
        if (m_right) {
            QLinearGradient gradient(width() - fadeWidth, 0, width(), 0);
            gradient.setColorAt(0, clear);
            gradient.setColorAt(1, solid);
            painter.fillRect(QRect(width() - fadeWidth, 0, fadeWidth, height()), gradient);
        }
    }

private:
    bool m_left = false;
    bool m_right = false;
};

// The settings, child widgets and measurements of the strip. The three layout vectors match the
// labels after relayout(); updatePosition() does nothing while their size differs from the number
// of tabs.
struct OrvatSlidingTabStrip::Private
{
    QStringList labels;
    // Stored as given and possibly out of range, so users of it check or clamp it.
    int selected = 0;
    // Reads as null once the controller is destroyed; the position then falls back to the selected
    // index.
    QPointer<OrvatPageController> controller;
    OrvatTabSizing sizing = OrvatTabSizing::Natural;
    int minTabWidth = 0;
    int gap = 0;
    int sideInset = 16;
    int labelPixelSize = 14;
    qreal textScale = 1.0;
    // Above 0 a fixed width; 0 makes the indicator follow the label widths.
    int indicatorWidth = 0;

    QWidget *content = nullptr;
    std::vector<Tab *> tabs;
    Indicator *indicator = nullptr;
    EdgeFade *fade = nullptr;
    // Layout in content coordinates, one entry per tab.
    std::vector<qreal> tabLefts;
    std::vector<qreal> tabWidths;
    // Measured at the normal weight and not the bold one; the indicator uses these.
    std::vector<qreal> labelWidths;
    qreal totalWidth = 0;
    // Pixels the content is moved to the left, from 0 to maxScroll().
    int scroll = 0;
    // A queued reveal is waiting; clearing this cancels it.
    bool revealPending = false;
    // Set by the first resize that finds a width and tabs; until then a reveal jumps instead of
    // animating.
    bool laidOutOnce = false;
    // Whether focus should show a ring. It is drawn only while the strip also has the focus.
    bool keyboardFocus = false;

    AnimationClock clock;
    ClockAnimation scrollAnimation;
};

OrvatSlidingTabStrip::OrvatSlidingTabStrip(QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<Private>())
{
    setObjectName(QStringLiteral("orvat_sliding_tab_strip"));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    d->content = new QWidget(this);
    d->indicator = new Indicator(d->content);
    // A child of the strip and not of the content, so it stays at the edges while the tabs scroll.
    d->fade = new EdgeFade(this);
    d->indicator->hide();
}

OrvatSlidingTabStrip::~OrvatSlidingTabStrip()
{
    // The animation's callback uses this strip, so it has to end before the state goes.
    d->scrollAnimation.stop();
}

void OrvatSlidingTabStrip::setLabels(const QStringList &labels)
{
    if (labels == d->labels)
        return;
    d->labels = labels;
    // Must come before relayout(), which expects one tab per label. The new tabs start without
    // badges.
    rebuildTabs();
    relayout();
    scheduleReveal();
}

QStringList OrvatSlidingTabStrip::labels() const
{
    return d->labels;
}

int OrvatSlidingTabStrip::selectedIndex() const
{
    return d->selected;
}

void OrvatSlidingTabStrip::setBadge(int index, int count)
{
    if (index < 0 || index >= int(d->tabs.size()))
        return;
    Tab *tab = d->tabs[size_t(index)];
    const int before = tab->badgeWidth();
    tab->setBadge(count);
    // A change such as 5 to 7 may need no more room, and then the other tabs can stay where they
    // are.
    if (tab->badgeWidth() != before)
        relayout();
}

// Emits nothing. With a controller attached, the bold weight and the checked state change at once,
// while colours and indicator wait for the controller to move.
void OrvatSlidingTabStrip::setSelectedIndex(int index)
{
    if (index == d->selected)
        return;
    d->selected = index;
    updatePosition();
    scheduleReveal();
}

void OrvatSlidingTabStrip::setPageController(OrvatPageController *controller)
{
    if (d->controller)
        disconnect(d->controller, nullptr, this, nullptr);
    d->controller = controller;
    if (d->controller) {
        connect(d->controller, &OrvatPageController::positionChanged, this,
                &OrvatSlidingTabStrip::updatePosition);
    }
    updatePosition();
}

void OrvatSlidingTabStrip::setSizing(OrvatTabSizing sizing)
{
    d->sizing = sizing;
    relayout();
}

void OrvatSlidingTabStrip::setMinTabWidth(int width)
{
    d->minTabWidth = width;
    relayout();
}

void OrvatSlidingTabStrip::setGap(int gap)
{
    d->gap = gap;
    relayout();
}

void OrvatSlidingTabStrip::setSideInset(int inset)
{
    d->sideInset = inset;
    relayout();
}

void OrvatSlidingTabStrip::setLabelPixelSize(int pixelSize)
{
    d->labelPixelSize = pixelSize;
    for (auto *tab : d->tabs)
        tab->label()->setPixelSize(pixelSize);
    relayout();
}

void OrvatSlidingTabStrip::setTextScale(qreal textScale)
{
    d->textScale = textScale;
    for (auto *tab : d->tabs)
        tab->label()->setTextScale(textScale);
    // The height hint depends on the text scale, so the parent layout has to ask again.
    updateGeometry();
    relayout();
}

void OrvatSlidingTabStrip::setIndicatorWidth(int width)
{
    d->indicatorWidth = width;
    updatePosition();
}

void OrvatSlidingTabStrip::setClock(Clock *clock)
{
    // A running animation was started on the former clock.
    d->scrollAnimation.stop();
    d->clock.set(clock);
}

qreal OrvatSlidingTabStrip::currentPosition() const
{
    const int count = int(d->labels.size());
    if (count == 0)
        return 0;
    qreal position = d->selected;
    if (d->controller) {
        // Empty while no page view is attached to the controller; the selected index then stands.
        if (const auto page = d->controller->page())
            position = *page;
    }
    return std::clamp(position, 0.0, qreal(count - 1));
}

QRect OrvatSlidingTabStrip::tabRect(int index) const
{
    if (index < 0 || index >= int(d->tabs.size()))
        return {};
    // From content to strip coordinates: a tab scrolled out on the left has a negative x.
    return d->tabs[size_t(index)]->geometry().translated(d->content->pos());
}

QRectF OrvatSlidingTabStrip::indicatorRect() const
{
    if (d->indicator->isHidden())
        return {};
    return d->indicator->exact().translated(d->content->pos());
}

int OrvatSlidingTabStrip::scrollOffset() const
{
    return d->scroll;
}

int OrvatSlidingTabStrip::contentWidth() const
{
    return d->content->width();
}

QSize OrvatSlidingTabStrip::sizeHint() const
{
    // Uses the bold weight, which the selected label has. The width is the total from the last
    // relayout().
    const QFontMetricsF metrics(orvatFont(d->labelPixelSize * d->textScale, selectedLabelWeight));
    return {int(std::ceil(d->totalWidth)), int(std::ceil(metrics.height())) + 24};
}

void OrvatSlidingTabStrip::rebuildTabs()
{
    // A tab hands its focus to the strip; deleting one that still does would
    // take the strip's focus away half-way through the rebuild.
    for (auto *tab : d->tabs) {
        tab->setFocusProxy(nullptr);
        delete tab;
    }
    d->tabs.clear();
    for (int i = 0; i < d->labels.size(); ++i) {
        auto *tab = new Tab(d->labels.at(i), this, d->content);
        tab->setObjectName(QStringLiteral("orvat_sliding_tab_%1").arg(i));
        tab->label()->setPixelSize(d->labelPixelSize);
        tab->label()->setTextScale(d->textScale);
        connect(tab, &QAbstractButton::clicked, this, [this, i] {
            // A ring left from keyboard use goes away on a click.
            setKeyboardFocus(false);
            emit tabSelected(i);
        });
        // A child added to a parent that is already visible stays hidden until it is shown.
        tab->show();
        d->tabs.push_back(tab);
    }
    // The new tabs were stacked above the indicator and would cover it.
    d->indicator->raise();
    d->indicator->setVisible(!d->tabs.empty());
}

// Measures the labels, chooses a width for each tab, and places tabs, scroll and indicator to
// match. Any change to labels, badges, sizes or the strip's width has to come through here,
// because updatePosition() and revealSelected() read the stored lefts and widths.
void OrvatSlidingTabStrip::relayout()
{
    const int count = int(d->labels.size());
    d->tabLefts.assign(size_t(count), 0);
    d->tabWidths.assign(size_t(count), 0);
    d->labelWidths.assign(size_t(count), 0);
    if (count == 0) {
        d->totalWidth = 0;
        d->content->setGeometry(0, 0, width(), height());
        d->indicator->hide();
        setScroll(0);
        return;
    }

    const QFontMetricsF metrics(orvatFont(d->labelPixelSize * d->textScale, labelWeight));
    qreal widest = 0;
    for (int i = 0; i < count; ++i) {
        d->labelWidths[size_t(i)] = metrics.horizontalAdvance(d->labels.at(i));
        widest = std::max(widest, d->labelWidths[size_t(i)]);
    }

    const qreal available = width() - 2.0 * d->sideInset;
    const qreal gaps = qreal(d->gap) * (count - 1);
    const qreal scaledMin = d->minTabWidth * d->textScale;
    // With four tabs or more each takes its own label's width, whatever the sizing.
    const bool few = count <= 3;
    qreal x = d->sideInset;
    for (int i = 0; i < count; ++i) {
        qreal w = 0;
        if (d->sizing == OrvatTabSizing::Uniform && few)
            w = std::max(scaledMin, widest);
        else if (d->sizing == OrvatTabSizing::Expanded && few)
            w = std::max(std::max(widest + 16, 44.0), (available - gaps) / count);
        else
            w = std::max(scaledMin, d->labelWidths[size_t(i)]);
        // Never narrower than the bold label and its badge, which would clip them.
        w = std::max(w, qreal(d->tabs[size_t(i)]->label()->sizeHint().width() +
                              d->tabs[size_t(i)]->badgeWidth()));
        d->tabLefts[size_t(i)] = x;
        d->tabWidths[size_t(i)] = w;
        x += w + d->gap;
    }
    // Drops the gap after the last tab and adds the right inset: two tabs of 80 with a gap of 24
    // and insets of 16 make 224 - 24 + 16 = 216.
    d->totalWidth = x - d->gap + d->sideInset;

    // At least the strip's own width, so tabs that fit leave nothing to scroll.
    const int contentWidth = std::max(width(), int(std::ceil(d->totalWidth)));
    d->content->resize(contentWidth, height());
    for (int i = 0; i < count; ++i) {
        // Both edges are rounded rather than the width, so neighbours without a gap meet exactly.
        // Three tabs sharing 328 from x = 16 have edges at 16, 125, 235 and 344, that is widths of
        // 109, 110 and 109.
        const int left = int(std::lround(d->tabLefts[size_t(i)]));
        const int right = int(std::lround(d->tabLefts[size_t(i)] + d->tabWidths[size_t(i)]));
        d->tabs[size_t(i)]->setGeometry(left, 0, right - left, height());
        // A new badge or label size can leave the tab's size unchanged, and then no resize event
        // would move the label.
        d->tabs[size_t(i)]->layoutLabel();
    }
    d->indicator->show();
    // The content may have become narrower; this also refreshes the edge fades.
    setScroll(std::min(d->scroll, maxScroll()));
    updatePosition();
}

// Brings the look of the tabs and the indicator in line with the position, selection and focus. It
// runs at every step of a page move, so it uses the stored measurements and does no layout.
void OrvatSlidingTabStrip::updatePosition()
{
    const int count = int(d->tabs.size());
    if (count == 0 || int(d->tabWidths.size()) != count)
        return;
    // The strip is one focus stop; it reads as the tab it stands on.
    if (const QString name = d->labels.value(d->selected); accessibleName() != name)
        setAccessibleName(name);
    const qreal position = currentPosition();
    for (int i = 0; i < count; ++i) {
        // At position 1.25, tab 1 gets 0.75 of the selected colour, tab 2 gets 0.25 and the others
        // none.
        const qreal closeness = std::clamp(1.0 - std::abs(position - i), 0.0, 1.0);
        auto *label = d->tabs[size_t(i)]->label();
        label->setColor(
            OrvatColors::lerp(OrvatColors::secondaryText, OrvatColors::brand, closeness));
        // Weight and checked state follow the selected index, not the position, so a chosen tab
        // turns bold before the pages arrive.
        label->setWeight(i == d->selected ? selectedLabelWeight : labelWeight);
        d->tabs[size_t(i)]->setChecked(i == d->selected);
        d->tabs[size_t(i)]->setFocusRing(d->keyboardFocus && hasFocus() && i == d->selected);
    }

    // At 1.25 this gives tabs 1 and 2 with t = 0.25. On the last tab both are the same and t is 0.
    const int from = std::clamp(int(std::floor(position)), 0, count - 1);
    const int to = std::min(from + 1, count - 1);
    const qreal t = position - from;
    const auto lerp = [t](qreal a, qreal b) { return a + (b - a) * t; };
    const auto centre = [this](int i) {
        return d->tabLefts[size_t(i)] + d->tabWidths[size_t(i)] / 2;
    };
    qreal left = 0;
    qreal width = 0;
    if (d->indicatorWidth > 0) {
        width = d->indicatorWidth;
        // Between centres at 60 and 160, t = 0.25 puts the middle at 85, so an indicator 24 wide
        // starts at 73.
        left = lerp(centre(from), centre(to)) - width / 2;
    } else {
        const auto labelLeft = [&](int i) { return centre(i) - d->labelWidths[size_t(i)] / 2; };
        left = lerp(labelLeft(from), labelLeft(to));
        // The width changes on the way as well: from a label of 30 to one of 50 it is 35 at t =
        // 0.25.
        width = lerp(d->labelWidths[size_t(from)], d->labelWidths[size_t(to)]);
    }
    d->indicator->place(QRectF(left, height() - indicatorHeight, width, indicatorHeight));
}

// Several changes in a row, such as new labels and then a new selection, lead to one reveal, which
// runs from the event loop with the final layout.
void OrvatSlidingTabStrip::scheduleReveal()
{
    if (d->revealPending)
        return;
    d->revealPending = true;
    // Once the current round of changes is laid out.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The first resize may have revealed the tab already and cleared the flag.
            if (!d->revealPending)
                return;
            d->revealPending = false;
            revealSelected(d->laidOutOnce && isVisible());
        },
        Qt::QueuedConnection);
}

// Scrolls so that the selected tab is in the middle, as far as the ends allow. With a tab centre
// at 500, a strip of 360 and content of 600, the wish is 320 and the limit 240. An index without a
// tab or a strip without width does nothing.
void OrvatSlidingTabStrip::revealSelected(bool animated)
{
    if (d->selected < 0 || d->selected >= int(d->tabs.size()) || width() <= 0)
        return;
    const qreal centre = d->tabLefts[size_t(d->selected)] + d->tabWidths[size_t(d->selected)] / 2;
    const int target = std::clamp(int(std::lround(centre - width() / 2.0)), 0, maxScroll());
    if (!animated) {
        d->scrollAnimation.stop();
        setScroll(target);
        return;
    }
    // Starts from the present offset, so a reveal that interrupts another goes on without a jump.
    d->scrollAnimation.start(d->clock.get(), d->scroll, target, revealDuration, orvatEaseOutCubic(),
                             [this](qreal value) { setScroll(int(std::lround(value))); });
}

// The one place that changes the offset, so the clamp, the content's position and the fades stay
// in agreement.
void OrvatSlidingTabStrip::setScroll(int offset)
{
    d->scroll = std::clamp(offset, 0, maxScroll());
    d->content->move(-d->scroll, 0);
    d->fade->setGeometry(rect());
    d->fade->raise();
    d->fade->setEdges(d->scroll > 0, d->scroll < maxScroll());
}

int OrvatSlidingTabStrip::maxScroll() const
{
    return std::max(0, d->content->width() - width());
}

void OrvatSlidingTabStrip::setKeyboardFocus(bool visible)
{
    d->keyboardFocus = visible;
    // Shows or hides the ring on the selected tab.
    updatePosition();
}

void OrvatSlidingTabStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The shared tab widths and the largest scroll offset both depend on the strip's width.
    relayout();
    // The first usable size shows the selected tab at once, with no visible scrolling, and
    // replaces a reveal still in the queue.
    if (!d->laidOutOnce && width() > 0 && !d->tabs.empty()) {
        d->laidOutOnce = true;
        d->revealPending = false;
        revealSelected(false);
    }
}

void OrvatSlidingTabStrip::keyPressEvent(QKeyEvent *event)
{
    const int count = int(d->tabs.size());
    int target = -1;
    switch (event->key()) {
    case Qt::Key_Left:
        target = d->selected - 1;
        break;
    case Qt::Key_Right:
        target = d->selected + 1;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = count - 1;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // The ring appears even when the key leads nowhere, such as Left on the first tab.
    setKeyboardFocus(true);
    // Keys do not wrap round: a target of -1 or one past the last tab is dropped, though the event
    // is already accepted.
    if (target >= 0 && target < count && target != d->selected)
        emit tabSelected(target);
}

void OrvatSlidingTabStrip::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    setKeyboardFocus(focusRingAfter(*event, d->keyboardFocus));
}

void OrvatSlidingTabStrip::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // The new flag alone cannot leave a ring behind, since updatePosition() also asks for
    // hasFocus().
    setKeyboardFocus(focusRingAfter(*event, d->keyboardFocus));
}

void OrvatSlidingTabStrip::wheelEvent(QWheelEvent *event)
{
    // With nothing to scroll, the wheel goes on to the parent.
    if (maxScroll() == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    int delta = 0;
    // Pixel deltas are taken as they are when the device gives them; otherwise a wheel step of 120
    // becomes 40 pixels. The larger axis counts, so an ordinary vertical wheel moves the strip
    // too.
    if (!pixels.isNull())
        delta = std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y();
    else
        delta = (std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y()) / 3;
    // A reveal still running would pull the strip back from where the user scrolls it.
    d->scrollAnimation.stop();
    // A positive delta brings back earlier tabs; setScroll() stops it at either end.
    setScroll(d->scroll - delta);
    event->accept();
}

void OrvatSlidingTabStrip::mousePressEvent(QMouseEvent *event)
{
    // For presses that reach the strip itself, beside the tabs; a click on a tab clears the ring
    // in its own handler.
    setKeyboardFocus(false);
    QWidget::mousePressEvent(event);
}

} // namespace orvat
