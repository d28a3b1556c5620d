#include "environment_diagnostic_trigger.h"

#include "app/components/common/buttons/hover_focus_ring.h"
#include "app/constants/orvat_colors.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/diagnostics/environment_badge_state.h"
#include "framework/widgets/provider_scope.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace orvat {

namespace {
// The name a screen reader gives the trigger: what its row says.
QString spokenText(QWidget *child)
{
    if (!child)
        return {};
    if (!child->accessibleName().isEmpty())
        return child->accessibleName();
    QStringList parts;
    QList<QLabel *> labels = child->findChildren<QLabel *>();
    if (auto *label = qobject_cast<QLabel *>(child))
        labels.prepend(label);
    for (QLabel *label : labels) {
        const QString text = label->text().trimmed();
        if (!text.isEmpty())
            parts << text;
    }
    return parts.join(QLatin1Char(' '));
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
    if (child) {
        layout->addWidget(child);
        setAccessibleName(spokenText(child));
    }
}

void EnvironmentDiagnosticTrigger::tap()
{
    ProviderContainer *container = ProviderScope::containerOf(this);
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
    const qreal opacity = m_pressed ? 0.1 : (hovered ? 0.05 : 0.0);
    painter.setPen(ring ? QPen(OrvatColors::brand, 1.5) : Qt::NoPen);
    painter.setBrush(OrvatColors::withOpacity(OrvatColors::text, opacity));
    painter.drawRoundedRect(box, kCornerRadius, kCornerRadius);
}

void EnvironmentDiagnosticTrigger::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    update();
}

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

void EnvironmentDiagnosticTrigger::leaveEvent(QEvent *event)
{
    // The highlight forgets the hover itself.
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

} // namespace orvat
