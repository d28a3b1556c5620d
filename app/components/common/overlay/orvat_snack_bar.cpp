/*
 * Shows a short message at the bottom of an overlay layer, one bar at a time per layer. A slot
 * object parented to the layer remembers the current entry; showing a new bar dismisses the old
 * entry first, then inserts the new one and records it. The bar starts its timer on the layer's
 * clock when first shown, and the timeout dismisses the entry through a callback that checks the
 * slot still holds that same entry. The bar takes neither focus nor mouse input.
 */
#include "orvat_snack_bar.h"

#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_text_styles.h"
#include "framework/async/clock.h"
#include "framework/routing/overlay_entry.h"
#include "framework/routing/overlay_layer.h"
#include "orvat_overlay_context.h"
#include "orvat_toast_host.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace orvat {

namespace {

constexpr int padH = 16;
constexpr int padV = 14;
constexpr int radius = 8;
constexpr int maxWidth = 560;
constexpr int textPixelSize = 14;

QAccessibleInterface *snackBarAccessible(const QString &className, QObject *object)
{
    // Qt asks installed factories about objects of other classes too; null leaves those to the
    // next factory.
    if (className != QLatin1String(OrvatSnackBar::staticMetaObject.className()))
        return nullptr;
    auto *widget = qobject_cast<QWidget *>(object);
    return widget ? new QAccessibleWidget(widget, QAccessible::AlertMessage) : nullptr;
}

void installSnackBarAccessibility()
{
    // The static initialiser runs once per process, so creating many bars still installs a single
    // factory.
    static const bool installed = [] {
        QAccessible::installFactory(&snackBarAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

OverlayLayer *snackBarLayer(const QWidget *context)
{
    // A toast host around the context decides the layer; the root layer is used only without one.
    OrvatToastHost *host = OrvatToastHost::around(context);
    return host ? host->layer() : rootOverlayLayer(context);
}

// Keeps the one bar of a layer; a child of the layer, found again by type.
class SnackBarSlot : public QObject
{
public:
    explicit SnackBarSlot(OverlayLayer *layer)
        : QObject(layer)
    {}

    static SnackBarSlot *of(OverlayLayer *layer, bool create)
    {
        for (QObject *child : layer->children()) {
            if (auto *slot = dynamic_cast<SnackBarSlot *>(child))
                return slot;
        }
        return create ? new SnackBarSlot(layer) : nullptr;
    }

    QPointer<OverlayEntry> current;
};

} // namespace

OrvatSnackBar *OrvatSnackBar::show(const QWidget *context, const QString &message,
                                   std::chrono::milliseconds duration)
{
    OverlayLayer *layer = snackBarLayer(context);
    if (!layer)
        return nullptr;
    SnackBarSlot *slot = SnackBarSlot::of(layer, true);
    if (QPointer<OverlayEntry> old = slot->current) {
        // Emptied before the dismissal, so code that reacts to it does not find the outgoing bar
        // as the current one.
        slot->current = nullptr;
        old->dismiss();
    }

    // A replaced bar's timer may still fire before its deletion: it removes
    // its own entry only.
    auto entryOfBar = std::make_shared<QPointer<OverlayEntry>>();
    QPointer<SnackBarSlot> guard(slot);
    // The bar needs this callback at construction, before its entry exists. The shared pointer is
    // therefore captured empty and filled after insertion.
    auto onDismiss = [guard, entryOfBar] {
        if (!guard || !*entryOfBar || guard->current != *entryOfBar)
            return;
        // Keeps the entry reachable after the slot is cleared.
        QPointer<OverlayEntry> entry = guard->current;
        guard->current = nullptr;
        entry->dismiss();
    };
    auto *bar = new OrvatSnackBar(message, duration, overlayClock(layer), std::move(onDismiss));
    OverlayOptions options = OverlayOptions::notice();
    options.placement = OverlayPlacement([](const QRect &area, const QWidget *content) {
        return static_cast<const OrvatSnackBar *>(content)->placeIn(area);
    });
    *entryOfBar = layer->insert(bar, options);
    slot->current = *entryOfBar;
    return bar;
}

OrvatSnackBar *OrvatSnackBar::current(const QWidget *context)
{
    OverlayLayer *layer = snackBarLayer(context);
    SnackBarSlot *slot = layer ? SnackBarSlot::of(layer, false) : nullptr;
    // A dismissed entry can still exist for a while, so a non-null pointer alone does not mean a
    // bar is showing.
    if (!slot || !slot->current || slot->current->isDismissed())
        return nullptr;
    // The cast relies on show() being what fills the slot, with entries whose content is a snack
    // bar.
    return static_cast<OrvatSnackBar *>(slot->current->content());
}

OrvatSnackBar::OrvatSnackBar(const QString &message, std::chrono::milliseconds duration,
                             Clock &clock, std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent)
    , m_duration(duration)
    , m_clock(clock)
    , m_onDismiss(std::move(onDismiss))
    , m_label(new OrvatLabel(message, this))
{
    installSnackBarAccessibility();
    setObjectName(QStringLiteral("orvat-snack-bar"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(message);

    m_label->setObjectName(QStringLiteral("orvat-snack-bar-text"));
    m_label->setWordWrap(true);
    m_label->setFont(orvatFont(textPixelSize, 400));
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setFocusPolicy(Qt::NoFocus);
    m_label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
}

OrvatSnackBar::~OrvatSnackBar()
{
    // The timer callback captures this object and must not fire once it is gone.
    m_timer.cancel();
}

QString OrvatSnackBar::message() const
{
    return m_label->text();
}

QSize OrvatSnackBar::sizeHint() const
{
    return {maxWidth, heightForWidth(maxWidth)};
}

int OrvatSnackBar::heightForWidth(int width) const
{
    // At width 560 the text gets 560 - 32 = 528; a label 20 high there makes a bar of 48. The max
    // keeps the label's width positive in very narrow bars.
    return m_label->heightForWidth(std::max(1, width - 2 * padH)) + 2 * padV;
}

QRect OrvatSnackBar::placeIn(const QRect &area) const
{
    const int width = std::max(1, std::min(maxWidth, area.width() - 2 * margin));
    const int height = heightForWidth(width);
    // QRect's centre and bottom fall one short for even sizes, hence the + 1. In an area 800 wide
    // starting at 0 the centre is 399, so a 560 wide bar starts at 400 - 280 = 120 and leaves 120
    // on both sides.
    return QRect(area.center().x() + 1 - width / 2, area.bottom() + 1 - margin - height, width,
                 height);
}

void OrvatSnackBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget hidden and shown again gets another show event; the message is announced once and
    // its time is not restarted.
    if (m_started)
        return;
    m_started = true;
    QAccessibleEvent announce(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&announce);
    m_timer = m_clock.singleShot(m_duration, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
}

void OrvatSnackBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_label->setGeometry(padH, padV, std::max(1, width() - 2 * padH), height() - 2 * padV);
}

void OrvatSnackBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x32, 0x33, 0x30));
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

} // namespace orvat
