/*
 * Shows a row of text tabs on a content widget that slides sideways inside the strip, with an
 * underline that glides between them. relayout() works out fractional tab positions and widths;
 * updatePosition() combines these with the current page position to colour the labels and place
 * the underline; setScroll() moves the content and refreshes the edge fades. Clicks and keys only
 * emit tabSelected(), and the selection moves once the owner answers with setSelectedIndex(). Tabs
 * must be rebuilt before relayout() runs, because it indexes them by label.
 */
#include "orvat_sliding_tab_strip.h"

#include "app/constants/orvat_text_styles.h"
#include "focus_ring.h"
#include "orvat_page_controller.h"
#include "stable_tab_label.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

namespace orvat {

namespace {
constexpr qreal indicatorHeight = 2;
constexpr int labelWeight = 500;
constexpr int selectedLabelWeight = 700;
} // namespace

// One tab. It paints only the hover, press and focus backdrop; the text is a child label that the
// strip colours and weights from outside.
class OrvatSlidingTabStrip::Tab : public QAbstractButton
{
public:
    Tab(const QString &label, OrvatSlidingTabStrip *strip, QWidget *parent)
        : QAbstractButton(parent)
        , m_label(new StableTabLabel(label, this))
    {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        // A click focuses the strip, so arrow keys work right after it.
        setFocusPolicy(Qt::ClickFocus);
        setFocusProxy(strip);
    }

    StableTabLabel *label() const { return m_label; }

    void layoutLabel()
    {
        // The strip also calls this after a relayout, because a new font size can change the
        // label's hint while the tab keeps its size and gets no resize event.
        const QSize size = m_label->sizeHint();
        m_label->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2,
                             size.width(), size.height());
    }

    void setFocusRing(bool visible)
    {
        // The strip sets this on each position change, so an unchanged value must not cost a
        // repaint.
        if (m_focusRing == visible)
            return;
        m_focusRing = visible;
        update();
    }

protected:
    void resizeEvent(QResizeEvent *) override { layoutLabel(); }

    void paintEvent(QPaintEvent *) override
    {
        if (!(underMouse() || isDown() || m_focusRing))
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF labelBox = QRectF(m_label->geometry()).adjusted(-10, -6, 10, 6);
        // The backdrop pads the label but stays inside the tab. Its bottom stops 3 px above the
        // tab's, clear of the 2 px underline.
        const QRectF box = labelBox.intersected(QRectF(rect()).adjusted(1, 1, -1, -3));
        if (underMouse() || isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(OrvatColors::withOpacity(OrvatColors::brand, isDown() ? 0.12 : 0.06));
            painter.drawRoundedRect(box, 8, 8);
        }
        if (m_focusRing) {
            painter.setPen(QPen(OrvatColors::withOpacity(OrvatColors::brand, 0.6), 2));
            painter.setBrush(Qt::NoBrush);
            // A 2 px pen straddles its path, so the path moves in by 1 px to keep the ring within
            // the box, and the radius drops from 8 to 7 to match.
            painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 7, 7);
        }
    }

private:
    StableTabLabel *m_label;
    bool m_focusRing = false;
};

// The underline below the tabs. It keeps a fractional rectangle so that slow movement looks smooth
// instead of jumping from pixel to pixel.
class OrvatSlidingTabStrip::Indicator : public QWidget
{
public:
    explicit Indicator(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("orvat_sliding_tab_indicator"));
        // It is raised above the tabs, so it must let clicks through to them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // `exact` in the parent's coordinates; the widget covers it on whole pixels
    // and paints it at its fractional place.
    void place(const QRectF &exact)
    {
        m_exact = exact;
        // Rounds outwards to whole pixels. A QRect built from two points includes the second,
        // hence the - 1: an exact span of 10.3 to 50.8 gives pixels 10 to 50, a width of 41.
        const QRect cover(
            QPoint(int(std::floor(exact.left())), int(std::floor(exact.top()))),
            QPoint(int(std::ceil(exact.right())) - 1, int(std::ceil(exact.bottom())) - 1));
        setGeometry(cover);
        // A shift of less than a pixel can leave the geometry unchanged, and then setGeometry()
        // alone would not cause a repaint.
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
        // Back to the widget's own coordinates: with an exact left of 10.3 and the widget at 10,
        // painting starts at 0.3.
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
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setEdges(bool left, bool right)
    {
        // setScroll() calls this on each step of an animation, while the edges change only on
        // reaching or leaving an end.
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
            // Gradient points are in widget coordinates, so they must match the rectangle filled
            // below.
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

// The underline is a child of the content and scrolls with the tabs; the fade is a child of the
// strip and stays at its visible edges.
OrvatSlidingTabStrip::OrvatSlidingTabStrip(QWidget *parent)
    : QWidget(parent)
    , m_content(new QWidget(this))
    , m_indicator(new Indicator(m_content))
    , m_fade(new EdgeFade(this))
{
    setObjectName(QStringLiteral("orvat_sliding_tab_strip"));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_indicator->hide();
}

OrvatSlidingTabStrip::~OrvatSlidingTabStrip()
{
    // The animation's callback captures this and calls setScroll(), so it must not run once
    // destruction begins.
    m_scrollAnimation.stop();
}

void OrvatSlidingTabStrip::setLabels(const QStringList &labels)
{
    if (labels == m_labels)
        return;
    m_labels = labels;
    rebuildTabs();
    relayout();
    scheduleReveal();
}

void OrvatSlidingTabStrip::setSelectedIndex(int index)
{
    if (index == m_selected)
        return;
    // The index is stored unchecked: currentPosition() clamps it and revealSelected() ignores one
    // that has no tab.
    m_selected = index;
    updatePosition();
    scheduleReveal();
}

void OrvatSlidingTabStrip::setPageController(OrvatPageController *controller)
{
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (m_controller) {
        connect(m_controller, &OrvatPageController::positionChanged, this,
                &OrvatSlidingTabStrip::updatePosition);
    }
    // Needed at once, as the new controller may stand at another page, and without one the
    // position falls back to the selected index.
    updatePosition();
}

void OrvatSlidingTabStrip::setSizing(OrvatTabSizing sizing)
{
    m_sizing = sizing;
    relayout();
}

void OrvatSlidingTabStrip::setMinTabWidth(int width)
{
    m_minTabWidth = width;
    relayout();
}

void OrvatSlidingTabStrip::setGap(int gap)
{
    m_gap = gap;
    relayout();
}

void OrvatSlidingTabStrip::setSideInset(int inset)
{
    m_sideInset = inset;
    relayout();
}

void OrvatSlidingTabStrip::setLabelPixelSize(int pixelSize)
{
    m_labelPixelSize = pixelSize;
    for (auto *tab : m_tabs)
        tab->label()->setPixelSize(pixelSize);
    relayout();
}

void OrvatSlidingTabStrip::setTextScale(qreal textScale)
{
    m_textScale = textScale;
    for (auto *tab : m_tabs)
        tab->label()->setTextScale(textScale);
    // The height in sizeHint() depends on the text scale, so the parent layout has to ask for it
    // again.
    updateGeometry();
    relayout();
}

void OrvatSlidingTabStrip::setIndicatorWidth(int width)
{
    m_indicatorWidth = width;
    // Tab geometry does not depend on this width. Zero or less makes the underline follow the
    // label widths.
    updatePosition();
}

void OrvatSlidingTabStrip::setClock(Clock *clock)
{
    // A running animation was started on the old clock, so it ends before the clock is replaced.
    m_scrollAnimation.stop();
    m_clock.set(clock);
}

qreal OrvatSlidingTabStrip::currentPosition() const
{
    const int count = int(m_labels.size());
    // Without this the clamp below would get an upper bound of -1, under its lower bound.
    if (count == 0)
        return 0;
    // A page reported by the controller wins over the selected index and may be fractional in
    // mid-swipe. With three tabs, a page of 2.4 is clamped to 2.
    qreal position = m_selected;
    if (m_controller) {
        if (const auto page = m_controller->page())
            position = *page;
    }
    return std::clamp(position, 0.0, qreal(count - 1));
}

QRect OrvatSlidingTabStrip::tabRect(int index) const
{
    if (index < 0 || index >= int(m_tabs.size()))
        return {};
    // Tabs are placed within the content, whose x is minus the scroll offset: a tab at 300
    // scrolled by 120 is at 180 in the strip.
    return m_tabs[size_t(index)]->geometry().translated(m_content->pos());
}

QRectF OrvatSlidingTabStrip::indicatorRect() const
{
    if (m_indicator->isHidden())
        return {};
    return m_indicator->exact().translated(m_content->pos());
}

int OrvatSlidingTabStrip::contentWidth() const
{
    return m_content->width();
}

QSize OrvatSlidingTabStrip::sizeHint() const
{
    // Measured in the selected weight, plus 24 px of vertical room. The width is that of the last
    // relayout.
    const QFontMetricsF metrics(orvatFont(m_labelPixelSize * m_textScale, selectedLabelWeight));
    return {int(std::ceil(m_totalWidth)), int(std::ceil(metrics.height())) + 24};
}

void OrvatSlidingTabStrip::rebuildTabs()
{
    for (auto *tab : m_tabs)
        delete tab;
    m_tabs.clear();
    for (int i = 0; i < m_labels.size(); ++i) {
        auto *tab = new Tab(m_labels.at(i), this, m_content);
        tab->setObjectName(QStringLiteral("orvat_sliding_tab_%1").arg(i));
        tab->label()->setPixelSize(m_labelPixelSize);
        tab->label()->setTextScale(m_textScale);
        // The index is captured by value; it stays right because the tabs are made anew whenever
        // the labels change.
        connect(tab, &QAbstractButton::clicked, this, [this, i] {
            setKeyboardFocus(false);
            emit tabSelected(i);
        });
        // A child added to a parent that is already visible stays hidden until it is shown.
        tab->show();
        m_tabs.push_back(tab);
    }
    // New siblings stack on top, so the underline has to be lifted above the tabs again.
    m_indicator->raise();
    m_indicator->setVisible(!m_tabs.empty());
}

// Works out the tab geometry in fractions, then rounds it for the widgets. The scroll offset and
// the underline come last because both depend on the new widths.
void OrvatSlidingTabStrip::relayout()
{
    const int count = int(m_labels.size());
    m_tabLefts.assign(size_t(count), 0);
    m_tabWidths.assign(size_t(count), 0);
    m_labelWidths.assign(size_t(count), 0);
    // With no tabs there is nothing to index below, and the left-over scroll offset has to go back
    // to 0.
    if (count == 0) {
        m_totalWidth = 0;
        m_content->setGeometry(0, 0, width(), height());
        m_indicator->hide();
        setScroll(0);
        return;
    }

    const QFontMetricsF metrics(orvatFont(m_labelPixelSize * m_textScale, labelWeight));
    qreal widest = 0;
    for (int i = 0; i < count; ++i) {
        m_labelWidths[size_t(i)] = metrics.horizontalAdvance(m_labels.at(i));
        widest = std::max(widest, m_labelWidths[size_t(i)]);
    }

    const qreal available = width() - 2.0 * m_sideInset;
    const qreal gaps = qreal(m_gap) * (count - 1);
    const qreal scaledMin = m_minTabWidth * m_textScale;
    // The uniform and expanded sizings apply to three tabs at most; with more, each tab takes its
    // own label's width or the scaled minimum.
    const bool few = count <= 3;
    qreal x = m_sideInset;
    for (int i = 0; i < count; ++i) {
        // Expanded tabs share the free width: in a strip of 360 with inset 16, gap 8 and three
        // tabs whose widest label is 50, each gets (328 - 16) / 3 = 104, above the floor of 66.
        qreal w = 0;
        if (m_sizing == OrvatTabSizing::Uniform && few)
            w = std::max(scaledMin, widest);
        else if (m_sizing == OrvatTabSizing::Expanded && few)
            w = std::max(std::max(widest + 16, 44.0), (available - gaps) / count);
        else
            w = std::max(scaledMin, m_labelWidths[size_t(i)]);
        // Never narrower than the bold label, which would clip it.
        w = std::max(w, qreal(m_tabs[size_t(i)]->label()->sizeHint().width()));
        m_tabLefts[size_t(i)] = x;
        m_tabWidths[size_t(i)] = w;
        x += w + m_gap;
    }
    // x has run one gap past the last tab. With inset 16, gap 8 and widths 50 and 60 it ends at
    // 142, and 142 - 8 + 16 = 150.
    m_totalWidth = x - m_gap + m_sideInset;

    // The content is at least as wide as the strip, so maxScroll() is 0 when all tabs fit.
    const int contentWidth = std::max(width(), int(std::ceil(m_totalWidth)));
    m_content->resize(contentWidth, height());
    for (int i = 0; i < count; ++i) {
        // Rounds the two edges, not the width, so tabs without a gap still meet: two of 33.4 get
        // the edges 0, 33 and 67, with no hole or overlap.
        const int left = int(std::lround(m_tabLefts[size_t(i)]));
        const int right = int(std::lround(m_tabLefts[size_t(i)] + m_tabWidths[size_t(i)]));
        m_tabs[size_t(i)]->setGeometry(left, 0, right - left, height());
        m_tabs[size_t(i)]->layoutLabel();
    }
    m_indicator->show();
    // Narrower content or a wider strip can put the old offset out of range. This also fits the
    // fade to the new size.
    setScroll(std::min(m_scroll, maxScroll()));
    updatePosition();
}

void OrvatSlidingTabStrip::updatePosition()
{
    const int count = int(m_tabs.size());
    // The arrays are indexed by tab below, so a call that comes before relayout() has matched them
    // to the tabs does nothing.
    if (count == 0 || int(m_tabWidths.size()) != count)
        return;
    const qreal position = currentPosition();
    for (int i = 0; i < count; ++i) {
        // Colour follows the distance from the position: at 1.25, tab 1 is 0.75 of the way to the
        // brand colour, tab 2 is 0.25 and the others stay grey. The weight below switches with the
        // selection instead.
        const qreal closeness = std::clamp(1.0 - std::abs(position - i), 0.0, 1.0);
        auto *label = m_tabs[size_t(i)]->label();
        label->setColor(
            OrvatColors::lerp(OrvatColors::secondaryText, OrvatColors::brand, closeness));
        label->setWeight(i == m_selected ? selectedLabelWeight : labelWeight);
        m_tabs[size_t(i)]->setFocusRing(m_keyboardFocus && hasFocus() && i == m_selected);
    }

    // The two tabs around the position and the fraction between them: 1.25 gives 1, 2 and 0.25. On
    // the last tab both are the same and the fraction is 0.
    const int from = std::clamp(int(std::floor(position)), 0, count - 1);
    const int to = std::min(from + 1, count - 1);
    const qreal t = position - from;
    const auto lerp = [t](qreal a, qreal b) { return a + (b - a) * t; };
    const auto centre = [this](int i) {
        return m_tabLefts[size_t(i)] + m_tabWidths[size_t(i)] / 2;
    };
    qreal left = 0;
    qreal width = 0;
    if (m_indicatorWidth > 0) {
        width = m_indicatorWidth;
        left = lerp(centre(from), centre(to)) - width / 2;
    } else {
        // Left edge and width blend separately. Halfway between centres 50 and 150 with labels 40
        // and 60 wide, the left is 75, between 30 and 120, and the width is 50.
        const auto labelLeft = [&](int i) { return centre(i) - m_labelWidths[size_t(i)] / 2; };
        left = lerp(labelLeft(from), labelLeft(to));
        width = lerp(m_labelWidths[size_t(from)], m_labelWidths[size_t(to)]);
    }
    m_indicator->place(QRectF(left, height() - indicatorHeight, width, indicatorHeight));
}

void OrvatSlidingTabStrip::scheduleReveal()
{
    // Several changes in one round of events share a single queued reveal.
    if (m_revealPending)
        return;
    m_revealPending = true;
    // Once the current round of changes is laid out.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // resizeEvent() clears the flag when it has already done the reveal, and this call
            // then has nothing to do.
            if (!m_revealPending)
                return;
            m_revealPending = false;
            revealSelected(m_laidOutOnce && isVisible());
        },
        Qt::QueuedConnection);
}

void OrvatSlidingTabStrip::revealSelected(bool animated)
{
    if (m_selected < 0 || m_selected >= int(m_tabs.size()) || width() <= 0)
        return;
    const qreal centre = m_tabLefts[size_t(m_selected)] + m_tabWidths[size_t(m_selected)] / 2;
    // Centres the selected tab as far as the ends allow. In a strip of 300 over content of 800, a
    // tab centred at 400 scrolls to 250, and one at 100 would need -50 and gets 0.
    const int target = std::clamp(int(std::lround(centre - width() / 2.0)), 0, maxScroll());
    if (!animated) {
        m_scrollAnimation.stop();
        setScroll(target);
        return;
    }
    // Starts from the present offset, so a new selection in mid-scroll carries on from where the
    // content is.
    m_scrollAnimation.start(m_clock.get(), m_scroll, target, revealDuration, orvatEaseOutCubic(),
                            [this](qreal value) { setScroll(int(std::lround(value))); });
}

void OrvatSlidingTabStrip::setScroll(int offset)
{
    // Callers may pass any offset, as the wheel does; the range is enforced here.
    m_scroll = std::clamp(offset, 0, maxScroll());
    m_content->move(-m_scroll, 0);
    m_fade->setGeometry(rect());
    // Tabs and underline live in the content, so the fade must lie above it to cover them.
    m_fade->raise();
    m_fade->setEdges(m_scroll > 0, m_scroll < maxScroll());
}

int OrvatSlidingTabStrip::maxScroll() const
{
    return std::max(0, m_content->width() - width());
}

void OrvatSlidingTabStrip::setKeyboardFocus(bool visible)
{
    // updatePosition() hands the ring to the selected tab, and only while the strip has focus.
    m_keyboardFocus = visible;
    updatePosition();
}

void OrvatSlidingTabStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
    // The first usable size jumps straight to the selected tab, so the strip does not open with a
    // scroll animation. Clearing the pending flag cancels a reveal queued earlier.
    if (!m_laidOutOnce && width() > 0 && !m_tabs.empty()) {
        m_laidOutOnce = true;
        m_revealPending = false;
        revealSelected(false);
    }
}

void OrvatSlidingTabStrip::keyPressEvent(QKeyEvent *event)
{
    const int count = int(m_tabs.size());
    int target = -1;
    switch (event->key()) {
    case Qt::Key_Left:
        target = m_selected - 1;
        break;
    case Qt::Key_Right:
        target = m_selected + 1;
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
    // The key counts as handled even at either end, so an arrow press there does not pass to the
    // parent.
    event->accept();
    setKeyboardFocus(true);
    // There is no wrapping round: Left on the first tab gives -1 and is dropped.
    if (target >= 0 && target < count && target != m_selected)
        emit tabSelected(target);
}

void OrvatSlidingTabStrip::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    setKeyboardFocus(focusRingAfter(*event, m_keyboardFocus));
}

void OrvatSlidingTabStrip::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    setKeyboardFocus(focusRingAfter(*event, m_keyboardFocus));
}

void OrvatSlidingTabStrip::wheelEvent(QWheelEvent *event)
{
    // With nothing to scroll, the base class ignores the event, which lets a scrolling parent use
    // it.
    if (maxScroll() == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    // Takes the stronger axis, so a vertical wheel scrolls the tabs too. Pixel deltas are used as
    // they are; angle deltas are divided by 3, which turns the usual notch of 120 into 40 px.
    int delta = 0;
    if (!pixels.isNull())
        delta = std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y();
    else
        delta = (std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y()) / 3;
    // Otherwise a running reveal would overwrite the offset at its next step.
    m_scrollAnimation.stop();
    setScroll(m_scroll - delta);
    event->accept();
}

void OrvatSlidingTabStrip::mousePressEvent(QMouseEvent *event)
{
    // A press on the strip outside the tabs hides the ring too; clicks on a tab do so in their own
    // handler.
    setKeyboardFocus(false);
    QWidget::mousePressEvent(event);
}

} // namespace orvat
