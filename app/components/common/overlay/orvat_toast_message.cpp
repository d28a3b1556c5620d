/*
 * Draws a notice box with a status mark and wrapped text, and runs its lifetime from the first
 * show. Sizes are worked out from the outside in: the widget's width less the shadow margins gives
 * the box, and the box less the fixed decoration gives the text width, from which the height
 * follows. Placement, height and child layout share those helpers, so they must agree on the same
 * margins. The first show event starts the spinner, if there is one, then the announcement and the
 * dismissal timer; the clock passed in must outlive the widget.
 */
#include "orvat_toast_message.h"

#include "app/components/common/detail/orvat_shadow.h"
#include "app/components/common/detail/orvat_status_glyphs.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_text_styles.h"
#include "framework/async/clock.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>

namespace orvat {

namespace {

constexpr int padLeft = 20;
constexpr int padTop = 12;
constexpr int padRight = 24;
constexpr int padBottom = 12;
constexpr int markSide = 28;
constexpr int gap = 10;
constexpr int boxRadius = 24;
constexpr int textPixelSize = 15;
// The part of the box's width that is not text: 20 + 28 + 10 + 24 = 82.
constexpr int decorWidth = padLeft + markSide + gap + padRight;
constexpr auto spinnerFrame = std::chrono::milliseconds(16);
constexpr qreal spinnerTurnMs = 1000;

// Toasts reach assistive technology as alerts named by their message.
QAccessibleInterface *toastAccessible(const QString &className, QObject *object)
{
    // Qt offers a factory other class names too; null leaves those to the other factories.
    if (className != QLatin1String(OrvatToastMessage::staticMetaObject.className()))
        return nullptr;
    auto *widget = qobject_cast<QWidget *>(object);
    return widget ? new QAccessibleWidget(widget, QAccessible::AlertMessage) : nullptr;
}

void installToastAccessibility()
{
    // Registered once for the process; the factory itself holds no state.
    static const bool installed = [] {
        QAccessible::installFactory(&toastAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

// Complete only in this file, so the toast's destructor has to be defined here as well: unique_ptr
// can't delete an incomplete type.
struct OrvatToastMessage::Paint
{
    OrvatShadowPainter shadow{{QColor(0, 0, 0, 0x33), 12, QPointF(0, 4)}};
};

// The status mark ("orvat-toast-icon-background"): a rounded square in the
// type's colour with a white glyph, or a white spinner while loading.
class OrvatToastMessage::Mark : public QWidget
{
public:
    Mark(OrvatToastType type, Clock &clock, QWidget *parent)
        : QWidget(parent)
        , m_type(type)
        , m_clock(clock)
    {
        setObjectName(QStringLiteral("orvat-toast-icon-background"));
        setFixedSize(markSide, markSide);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The repeating callback captures this, so it must stop before the mark is gone.
    ~Mark() override { m_spin.cancel(); }

    void startSpinning()
    {
        // Only a loading mark moves, and a second call must not reset the start time of a running
        // spin.
        if (m_type != OrvatToastType::Loading || m_spin.isActive())
            return;
        m_spinStart = m_clock.monotonic();
        // The tick only asks for a repaint. The angle is taken from the clock in paintEvent(), so
        // late or skipped ticks make the spin less smooth but not slower.
        m_spin = m_clock.repeating(spinnerFrame, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect());
        if (m_type == OrvatToastType::Loading) {
            const qreal elapsed =
                std::chrono::duration<qreal, std::milli>(m_clock.monotonic() - m_spinStart).count();
            // The fraction of the current turn: 1250 ms after the start gives 0.25.
            const qreal turn = std::fmod(elapsed / spinnerTurnMs, 1.0);
            QPen pen(Qt::white, 2.5);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            const QRectF ring = box.adjusted(5, 5, -5, -5);
            // drawArc() counts in sixteenths of a degree, anticlockwise when positive. The minus
            // sign makes the arc turn clockwise: at turn 0.25 it starts at -1440, which is -90
            // degrees, and it always spans three quarters of the ring.
            painter.drawArc(ring, int(-turn * 360 * 16), 270 * 16);
            return;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(orvatToastColor(m_type));
        painter.drawRoundedRect(box, 10, 10);
        // Loading has returned above, so the exclamation mark is left for Warning alone.
        const OrvatStatusGlyph glyph = m_type == OrvatToastType::Success ? OrvatStatusGlyph::Check
                                       : m_type == OrvatToastType::Error
                                           ? OrvatStatusGlyph::Cross
                                           : OrvatStatusGlyph::Exclamation;
        paintOrvatStatusGlyph(painter, glyph, box.adjusted(6, 6, -6, -6), Qt::white, 2.6);
    }

private:
    OrvatToastType m_type;
    Clock &m_clock;
    TimerHandle m_spin;
    std::chrono::nanoseconds m_spinStart{0};
};

OrvatToastMessage::OrvatToastMessage(const QString &message, OrvatToastType type,
                                     std::chrono::milliseconds duration, Clock &clock,
                                     std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent)
    , m_type(type)
    , m_duration(duration)
    , m_clock(clock)
    , m_onDismiss(std::move(onDismiss))
    , m_label(new OrvatLabel(message, this))
    , m_mark(new Mark(type, clock, this))
    , m_paint(std::make_unique<Paint>())
{
    installToastAccessibility();
    setObjectName(QStringLiteral("orvat-toast"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(message);

    m_label->setObjectName(QStringLiteral("orvat-toast-text"));
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setFont(orvatFont(textPixelSize, 500));
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_label->setPalette(palette);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setFocusPolicy(Qt::NoFocus);
    // A style sheet would otherwise restyle the label's text.
    m_label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
}

// The timer's callback captures this, so a shot still pending must not outlive the toast.
OrvatToastMessage::~OrvatToastMessage()
{
    m_timer.cancel();
}

QString OrvatToastMessage::message() const
{
    return m_label->text();
}

QMargins OrvatToastMessage::shadowMargins() const
{
    return m_paint->shadow.extent();
}

QRect OrvatToastMessage::boxRect() const
{
    return rect().marginsRemoved(shadowMargins());
}

int OrvatToastMessage::textWidthFor(int widgetWidth) const
{
    const QMargins m = shadowMargins();
    // Never below 1, so the label is asked for its height at a usable width even when the widget
    // is narrower than its own decoration.
    return std::max(1, widgetWidth - m.left() - m.right() - decorWidth);
}

// Asks for the width that holds the message on one line, with two spare pixels; placeIn() caps
// that width and takes the height again for the wrapped text.
QSize OrvatToastMessage::sizeHint() const
{
    const QFontMetrics metrics(m_label->font());
    const int natural = metrics.horizontalAdvance(m_label->text()) + 2;
    const QMargins m = shadowMargins();
    const int width = natural + decorWidth + m.left() + m.right();
    return {width, heightForWidth(width)};
}

int OrvatToastMessage::heightForWidth(int width) const
{
    const QMargins m = shadowMargins();
    const int text = m_label->heightForWidth(textWidthFor(width));
    // The mark sets the least height: with text 20 high the box is 28 + 12 + 12 = 52, and it grows
    // only once the text is taller than 28.
    return std::max(markSide, text) + padTop + padBottom + m.top() + m.bottom();
}

QRect OrvatToastMessage::placeIn(const QRect &area) const
{
    const QMargins m = shadowMargins();
    // An area 300 wide allows a box of 252. One 100 wide would leave 52, less than the decoration,
    // so the box stays at 82 and exceeds the insets.
    const int maxBox = std::max(decorWidth, area.width() - 2 * horizontalInset);
    const int box = std::min(sizeHint().width() - m.left() - m.right(), maxBox);
    const int width = box + m.left() + m.right();
    const int height = heightForWidth(width);
    const int boxHeight = height - m.top() - m.bottom();
    // QRect::center() rounds down for even sizes, hence the + 1. In an area from 0 with width 400
    // the centre is 199, so a box 252 wide starts at 200 - 126 = 74 and leaves 74 on the right
    // too.
    const QPoint boxTopLeft(area.center().x() + 1 - box / 2, area.center().y() + 1 - boxHeight / 2);
    // Moved out by the margins, so that the box is what sits in the centre, even when the shadow
    // reaches further on one side.
    return QRect(boxTopLeft - QPoint(m.left(), m.top()), QSize(width, height));
}

void OrvatToastMessage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    relayout();
    // A toast hidden and shown again is laid out anew, but neither announced twice nor given a
    // fresh duration.
    if (m_started)
        return;
    m_started = true;
    m_mark->startSpinning();
    QAccessibleEvent announce(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&announce);
    m_timer = m_clock.singleShot(m_duration, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
}

void OrvatToastMessage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void OrvatToastMessage::relayout()
{
    const QRect box = boxRect();
    const int textWidth = textWidthFor(width());
    const int textHeight = m_label->heightForWidth(textWidth);
    const int inner = box.height() - padTop - padBottom;
    // Mark and text are each centred on the inner height. With text 60 high the mark sits 16 below
    // the top padding; with text 20 high the text sits 4 below it.
    m_mark->move(box.left() + padLeft, box.top() + padTop + (inner - markSide) / 2);
    m_label->setGeometry(box.left() + padLeft + markSide + gap,
                         box.top() + padTop + (inner - textHeight) / 2, textWidth, textHeight);
}

void OrvatToastMessage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = boxRect();
    // The shadow goes first, so that the box is painted over it.
    m_paint->shadow.paint(painter, box, boxRadius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 0xD9));
    painter.drawRoundedRect(box, boxRadius, boxRadius);
}

} // namespace orvat
