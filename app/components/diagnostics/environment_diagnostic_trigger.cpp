/*
 * Counts taps on a wrapped row and switches the environment badge on when enough fall into one
 * time window. Mouse releases, activation keys and the accessible press all end in tap(), which
 * reads the clock and the badge notifier from the provider scope the widget sits in. The press
 * flag belongs to the mouse handlers and the painting alone, while the hover and the focus ring
 * come from the highlight object. An accessibility factory, installed with the first trigger,
 * presents the row as a button.
 */
#include "environment_diagnostic_trigger.h"

#include "app/components/common/buttons/hover_focus_ring.h"
#include "app/constants/orvat_colors.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/diagnostics/environment_badge_state.h"
#include "framework/widgets/provider_scope.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace orvat {

namespace {
// What the row says, read when asked: the version label under it changes
// from "读取中…" to the version after the row was built.
QString spokenText(QWidget *child)
{
    // The child's own accessible name wins over its labels. Without one the label texts are
    // trimmed and joined, so " About " and "1.2.0" read "About 1.2.0".
    if (!child)
        return {};
    if (!child->accessibleName().isEmpty())
        return child->accessibleName();
    QStringList parts;
    QList<QLabel *> labels = child->findChildren<QLabel *>();
    // findChildren() leaves out the widget it is called on, so a row that is itself a label is
    // added here.
    if (auto *label = qobject_cast<QLabel *>(child))
        labels.prepend(label);
    for (QLabel *label : labels) {
        const QString text = label->text().trimmed();
        if (!text.isEmpty())
            parts << text;
    }
    return parts.join(QLatin1Char(' '));
}

// A button to assistive technology, named by its row as it reads now; its
// press is a tap.
class AccessibleTrigger : public QAccessibleWidget
{
public:
    explicit AccessibleTrigger(EnvironmentDiagnosticTrigger *trigger)
        : QAccessibleWidget(trigger, QAccessible::Button)
    {}

    QString text(QAccessible::Text t) const override
    {
        // A name set on the trigger goes before the row's texts.
        if (t == QAccessible::Name)
            return widget()->accessibleName().isEmpty() ? spokenText(trigger()->child())
                                                        : widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (action == pressAction())
            trigger()->tap();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    EnvironmentDiagnosticTrigger *trigger() const
    {
        // The cast holds because the constructor accepts nothing but a trigger.
        return static_cast<EnvironmentDiagnosticTrigger *>(widget());
    }
};

// Qt offers the factory one class name after another; null for the others lets it go on to the
// next factory or base class.
QAccessibleInterface *triggerAccessible(const QString &className, QObject *object)
{
    if (className != QLatin1String(EnvironmentDiagnosticTrigger::staticMetaObject.className()))
        return nullptr;
    auto *trigger = qobject_cast<EnvironmentDiagnosticTrigger *>(object);
    return trigger ? new AccessibleTrigger(trigger) : nullptr;
}

void installTriggerAccessibility()
{
    // The static local runs its initialiser once, so further triggers do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(&triggerAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

EnvironmentDiagnosticTrigger::EnvironmentDiagnosticTrigger(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_highlight(new HoverFocusRing(this))
{
    setObjectName(QStringLiteral("environment-diagnostic-trigger"));
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    installTriggerAccessibility();
}

// The window is fixed by its first tap and does not slide. Taps at 0, 2.0 and 2.5 s count to 3,
// but one at 3.1 s starts a new window at 1 and the earlier ones are lost. A tap at exactly 3 s
// still counts.
void EnvironmentDiagnosticTrigger::tap()
{
    ProviderContainer *container = ProviderScope::containerOf(this);
    // Outside a provider scope there is neither clock nor badge to reach, so the tap is logged and
    // not counted.
    if (!container) {
        Logger().log(QStringLiteral("orvat.diagnostics"), QStringLiteral("trigger outside_scope"));
        return;
    }
    const std::chrono::nanoseconds now = container->read(clockProvider)->monotonic();
    if (!m_stopwatchStart || now - *m_stopwatchStart > kWindow) {
        m_count = 0;
        m_stopwatchStart = now;
    }
    ++m_count;
    if (m_count >= kTapsToEnable) {
        container->read(environmentBadgeProvider.notifier()).enable();
        // Clearing both makes the next tap the first of a new window.
        m_count = 0;
        m_stopwatchStart.reset();
    }
}

void EnvironmentDiagnosticTrigger::paintEvent(QPaintEvent *)
{
    const bool hovered = m_highlight->hovered();
    const bool ring = m_highlight->ringShown();
    if (!m_pressed && !hovered && !ring)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A press outweighs a hover; with the ring alone the fill is fully transparent.
    const qreal opacity = m_pressed ? 0.1 : (hovered ? 0.05 : 0.0);
    painter.setPen(ring ? QPen(OrvatColors::brand, 1.5) : Qt::NoPen);
    painter.setBrush(OrvatColors::withOpacity(OrvatColors::text, opacity));
    painter.drawRoundedRect(box, kCornerRadius, kCornerRadius);
}

// The left press stays accepted, so that the matching release comes to this widget; other buttons
// go on to the parent.
void EnvironmentDiagnosticTrigger::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    update();
}

// A tap needs a press that began here and a release inside the row, so dragging off before letting
// go cancels it.
void EnvironmentDiagnosticTrigger::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    update();
    if (rect().contains(event->position().toPoint()))
        tap();
}

void EnvironmentDiagnosticTrigger::keyPressEvent(QKeyEvent *event)
{
    if (isActivationKey(*event)) {
        event->accept();
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Leaving drops the press, and a release that follows finds m_pressed false and makes no tap.
void EnvironmentDiagnosticTrigger::leaveEvent(QEvent *event)
{
    // The highlight forgets the hover itself.
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

} // namespace orvat
