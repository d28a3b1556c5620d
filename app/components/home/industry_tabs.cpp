/*
 * Builds one button per label, places the buttons by hand in a row inside a scroll area, and
 * animates the scroll bar towards the selected one. setLabels is the way in: it stores labels and
 * index, rebuilds or refreshes the chips and queues a reveal. A click only emits selected and
 * queues a reveal; the look changes once the owner answers with setLabels. The reveal runs as a
 * chain of single-shot timers, with progress read from the Clock and its state kept in Private.
 */
#include "industry_tabs.h"

#include "app/components/common/buttons/focus_ring.h"
#include "app/components/common/tabs/stable_tab_label.h"
#include "app/constants/orvat_colors.h"
#include "app/core/platform/platform_providers.h"
#include "app/core/widgets/accessible_button.h"
#include "framework/async/clock.h"
#include "framework/widgets/provider_scope.h"
#include "home_text_scale.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

namespace orvat {

namespace {

constexpr int kSidePadding = 16;
constexpr int kChipPaddingX = 14;
constexpr int kChipPaddingY = 6;
constexpr int kChipMinHeight = 32;
constexpr int kSelectedSize = 15;
constexpr int kOtherSize = 14;
constexpr std::chrono::milliseconds kRevealDuration{180};
constexpr std::chrono::milliseconds kFrame{16};
constexpr QColor kOtherText{0x6C, 0x72, 0x6E};
constexpr QColor kOtherBorder{0xEB, 0xEA, 0xE6};

// One Bezier segment from (0, 0) to (1, 1) that moves quickly at first and slows towards the end.
QEasingCurve revealCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

QSize labelBox(const QString &label, double textScale)
{
    // The larger selected size, so a chip never changes size with selection.
    return StableTabLabel::stableSize(label, kSelectedSize, textScale);
}

} // namespace

// ---------------------------------------------------------------- IndustryChip

IndustryChip::IndustryChip(const QString &label, QWidget *parent)
    : QAbstractButton(parent)
    , m_label(new StableTabLabel(label, this))
{
    installAccessibleButtons();
    setAccessibleButtonRole(this, QAccessible::PageTab);
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setText(label);
    setAccessibleName(label);
    setObjectName(QStringLiteral("industry-chip"));
    setSelectedLook(false);
}

QString IndustryChip::label() const
{
    return m_label->label();
}

void IndustryChip::setSelectedLook(bool selected)
{
    m_selected = selected;
    // Selection belongs to the owner: a click never toggles it on its own.
    setChecked(selected);
    m_label->setPixelSize(selected ? kSelectedSize : kOtherSize);
    m_label->setWeight(selected ? 700 : 500);
    m_label->setColor(selected ? QColor(Qt::white) : kOtherText);
    update();
}

// The label is placed by hand in resizeEvent, and a new scale need not change the chip's size, so
// the handler is called directly. It ignores its argument, which is why null is allowed.
void IndustryChip::setTextScale(double textScale)
{
    m_textScale = textScale;
    m_label->setTextScale(textScale);
    updateGeometry();
    resizeEvent(nullptr);
}

// A label box of 40 by 18 gives 40 + 2 * 14 = 68 wide and max(32, 18 + 2 * 6) = 32 high; only a
// box taller than 20 makes the chip grow.
QSize IndustryChip::sizeHint() const
{
    const QSize box = labelBox(label(), m_textScale);
    return {box.width() + 2 * kChipPaddingX,
            std::max(kChipMinHeight, box.height() + 2 * kChipPaddingY)};
}

void IndustryChip::resizeEvent(QResizeEvent *)
{
    const QSize box = labelBox(label(), m_textScale);
    m_label->setGeometry((width() - box.width()) / 2, (height() - box.height()) / 2, box.width(),
                         box.height());
}

void IndustryChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the whole 1 px outline inside the widget; drawn on the bare rect,
    // half of it would be cut off.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    painter.setPen(QPen(m_selected ? OrvatColors::brand : kOtherBorder, 1));
    painter.setBrush(m_selected ? OrvatColors::brand : OrvatColors::surface);
    painter.drawRoundedRect(box, radius, radius);
    if (m_focusRing) {
        painter.setBrush(Qt::NoBrush);
        // The ring lies inside the fill, so it turns white on a selected chip, where the brand
        // colour would not show.
        painter.setPen(QPen(m_selected ? QColor(Qt::white) : OrvatColors::brand, 2));
        painter.drawRoundedRect(box.adjusted(2, 2, -2, -2), radius - 2, radius - 2);
    }
}

void IndustryChip::keyPressEvent(QKeyEvent *event)
{
    // Return goes through click(), so it takes the same path as a tap and reaches
    // IndustryTabs::select. Other keys are left to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void IndustryChip::focusInEvent(QFocusEvent *event)
{
    m_focusRing = focusRingAfter(*event, m_focusRing);
    QAbstractButton::focusInEvent(event);
    update();
}

void IndustryChip::focusOutEvent(QFocusEvent *event)
{
    m_focusRing = focusRingAfter(*event, m_focusRing);
    QAbstractButton::focusOutEvent(event);
    update();
}

// ---------------------------------------------------------------- IndustryTabs

struct IndustryTabs::Private
{
    // The scroll area owns the row and the row owns the chips; these pointers only refer to them.
    // from, to and startedAt describe the running reveal, and frame is its next pending step.
    QWidget *row = nullptr;
    QList<IndustryChip *> chips;
    std::shared_ptr<Clock> clock;
    TimerHandle frame;
    std::chrono::nanoseconds startedAt{0};
    int from = 0;
    int to = 0;
    bool revealScheduled = false;
};

IndustryTabs::IndustryTabs(QWidget *parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
    , d(std::make_unique<Private>())
{
    setObjectName(QStringLiteral("industry-tabs"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // refreshChips sets the row's size itself. A resizable scroll area would size the row too and
    // compete with it.
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAccessibleName(QStringLiteral("分类"));
    d->row = new QWidget;
    d->row->setAutoFillBackground(false);
    m_scroll->setWidget(d->row);
}

IndustryTabs::~IndustryTabs()
{
    // Drops the pending animation step, if there is one, before Private goes away.
    d->frame.cancel();
}

void IndustryTabs::setClock(std::shared_ptr<Clock> clock)
{
    d->clock = std::move(clock);
}

// Looked up on first use, when the widget can have its place in the tree and containerOf can find
// a container. The result is kept, so a clock meant to replace it must come through setClock.
Clock &IndustryTabs::clock()
{
    if (!d->clock) {
        if (ProviderContainer *container = ProviderScope::containerOf(this))
            d->clock = container->read(clockProvider);
        else
            d->clock = std::make_shared<SystemClock>();
    }
    return *d->clock;
}

void IndustryTabs::setLabels(QStringList labels, int selectedIndex)
{
    // Must be read before rebuildChips fills the list.
    const bool firstBuild = d->chips.isEmpty();
    const bool labelsChanged = labels != m_labels;
    const bool selectionChanged = selectedIndex != m_selected;
    m_labels = std::move(labels);
    m_selected = selectedIndex;
    if (labelsChanged)
        rebuildChips();
    else
        refreshChips();
    // Passing the same labels and index again refreshes the chips but leaves the row where the
    // user scrolled it.
    if (firstBuild || labelsChanged || selectionChanged)
        revealSoon();
}

int IndustryTabs::chipCount() const
{
    return int(d->chips.size());
}

IndustryChip *IndustryTabs::chip(int index) const
{
    return index >= 0 && index < d->chips.size() ? d->chips[index] : nullptr;
}

void IndustryTabs::rebuildChips()
{
    qDeleteAll(d->chips);
    d->chips.clear();
    for (int i = 0; i < m_labels.size(); ++i) {
        auto *chip = new IndustryChip(m_labels[i], d->row);
        chip->setObjectName(QStringLiteral("industry-chip-%1").arg(i));
        // The captured index stays right because a change of labels replaces all chips, and their
        // connections go with them.
        connect(chip, &QAbstractButton::clicked, this, [this, i] { select(i); });
        // A child added to a parent that is already visible stays hidden until it is shown.
        chip->show();
        d->chips.append(chip);
    }
    refreshChips();
    updateGeometry();
}

// Places the chips from left to right and sizes the row. The scale is set before sizeHint is
// asked, since the hint depends on it. Chips 60 and 70 wide start at 16 and 84 and leave x at 162;
// taking off the last gap and adding the end padding gives a row of 162 - 8 + 16 = 170.
void IndustryTabs::refreshChips()
{
    const double scale = homeTextScale(this);
    int x = kSidePadding;
    int height = 0;
    for (int i = 0; i < d->chips.size(); ++i) {
        IndustryChip *chip = d->chips[i];
        chip->setTextScale(scale);
        chip->setSelectedLook(i == m_selected);
        const QSize size = chip->sizeHint();
        chip->setGeometry(x, 0, size.width(), size.height());
        x += size.width() + chipGap;
        height = std::max(height, size.height());
    }
    const int rowWidth = d->chips.isEmpty() ? 0 : x - chipGap + kSidePadding;
    // The row is at least as wide as the viewport, so a few short chips still fill it.
    d->row->resize(std::max(rowWidth, m_scroll->viewport()->width()), height);
}

// m_selected stays untouched here. The queued reveal therefore goes to whatever the owner has set
// by then, which is the old chip if it ignored the tap.
void IndustryTabs::select(int index)
{
    emit selected(index);
    revealSoon();
}

void IndustryTabs::revealSoon()
{
    if (d->revealScheduled)
        return;
    // Several requests in one turn of the event loop become one reveal, for instance a tap
    // followed by the owner's setLabels. The flag is cleared before reveal runs, so later requests
    // are queued again.
    d->revealScheduled = true;
    // After the owner had its turn to pass the new selection down.
    QMetaObject::invokeMethod(
        this,
        [this] {
            d->revealScheduled = false;
            reveal();
        },
        Qt::QueuedConnection);
}

// Works in row coordinates, which are also the scroll bar's values. With the chip's centre at 500
// and a viewport of 390 the offset is 500 - 195 = 305, cut to 250 if the bar ends there. An index
// without a chip gives 0, as the first chip does.
int IndustryTabs::revealOffset() const
{
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    IndustryChip *shown = chip(m_selected);
    if (!shown || m_selected == 0)
        return 0;
    const int centre = shown->geometry().center().x();
    const int offset = centre - m_scroll->viewport()->width() / 2;
    return std::clamp(offset, 0, std::max(0, bar->maximum()));
}

// Cancels a running reveal and starts from the bar's present value, so a new target takes over
// without a jump.
void IndustryTabs::reveal()
{
    d->frame.cancel();
    d->from = m_scroll->horizontalScrollBar()->value();
    d->to = revealOffset();
    if (d->from == d->to)
        return;
    d->startedAt = clock().monotonic();
    revealFrame();
}

// Position follows elapsed time, not a count of frames: 90 ms into 180 ms gives t = 0.5 however
// many steps ran. Capping t at 1 makes a late step land exactly on the target and end the chain.
void IndustryTabs::revealFrame()
{
    Clock &c = clock();
    const qreal t = std::min<qreal>(1.0, qreal((c.monotonic() - d->startedAt).count()) /
                                             qreal(std::chrono::nanoseconds(kRevealDuration).count()));
    const qreal eased = revealCurve().valueForProgress(t);
    m_scroll->horizontalScrollBar()->setValue(int(std::lround(d->from + (d->to - d->from) * eased)));
    if (t >= 1.0)
        return;
    // The timer may fire after the widget is gone; the guarded pointer turns that into a no-op.
    const QPointer<IndustryTabs> self(this);
    d->frame = c.singleShot(kFrame, [self] {
        if (self)
            self->revealFrame();
    });
}

void IndustryTabs::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_scroll->setGeometry(rect());
    // The row's minimum width comes from the viewport, so it is worked out again after the scroll
    // area has its new size.
    refreshChips();
}

void IndustryTabs::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The chips' text scale is taken from this widget's font, so a font change alters their sizes
    // and the height asked for.
    if (event->type() == QEvent::FontChange) {
        refreshChips();
        updateGeometry();
    }
}

// Starts from the chip minimum, so the height is already 32 before any labels arrive. The vertical
// policy is Fixed, which makes this height binding in a layout.
QSize IndustryTabs::sizeHint() const
{
    int height = kChipMinHeight;
    for (IndustryChip *c : d->chips)
        height = std::max(height, c->sizeHint().height());
    return {390, height};
}

QSize IndustryTabs::minimumSizeHint() const
{
    // Zero width lets a parent make the row narrower than its chips; the rest is reached by
    // scrolling.
    return {0, sizeHint().height()};
}

} // namespace orvat
