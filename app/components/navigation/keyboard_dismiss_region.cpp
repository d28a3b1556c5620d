/*
 * Hosts one child page and watches mouse presses across the application to end text editing.
 * eventFilter() acts only when both the pressed and the focused widget lie inside the region, the
 * focused one takes text and the pressed one does not. setChild() swaps the page while the region
 * and its filter stay in place.
 */
#include "keyboard_dismiss_region.h"

#include "framework/widgets/keyboard_focus_area.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace orvat {

KeyboardDismissRegion::KeyboardDismissRegion(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    setObjectName(QStringLiteral("keyboard-dismiss-region"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    // Presses are delivered to the widget under the mouse, so a filter on the region alone would
    // miss those its descendants handle.
    qApp->installEventFilter(this);
}

KeyboardDismissRegion::~KeyboardDismissRegion() = default;

void KeyboardDismissRegion::setChild(QWidget *child)
{
    if (child == m_child)
        return;
    if (m_child) {
        m_child->hide();
        layout()->removeWidget(m_child);
        // Deletion waits for the event loop, since the swap may be triggered from the old child's
        // own code.
        m_child->deleteLater();
    }
    m_child = child;
    if (child) {
        layout()->addWidget(child);
        // A widget added to a parent already on screen starts hidden; in a region not yet shown,
        // it appears along with the region.
        if (isVisible())
            child->show();
    }
}

bool KeyboardDismissRegion::isTextInput(const QWidget *widget)
{
    // A press may land on an inner part, such as the viewport of a text edit, so the parents are
    // searched too. The nearest input decides: a read-only line edit gives false whatever
    // surrounds it.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (const auto *line = qobject_cast<const QLineEdit *>(w))
            return !line->isReadOnly();
        if (const auto *text = qobject_cast<const QTextEdit *>(w))
            return !text->isReadOnly();
        if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
            return !plain->isReadOnly();
        if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(w))
            return !spin->isReadOnly();
        if (const auto *combo = qobject_cast<const QComboBox *>(w))
            return combo->isEditable();
    }
    return false;
}

bool KeyboardDismissRegion::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return QWidget::eventFilter(watched, event);
    auto *pressed = qobject_cast<QWidget *>(watched);
    QWidget *focused = QApplication::focusWidget();
    if (!pressed || !focused || !isAncestorOf(pressed) || !isAncestorOf(focused) ||
        isTextInput(pressed) || !isTextInput(focused) ||
        keepsFocusOnPress(pressed, static_cast<QMouseEvent *>(event)))
        return QWidget::eventFilter(watched, event);
    // Focus moves to the page, so its keys (Escape, the tab shortcuts) still work.
    focused->clearFocus();
    if (m_child)
        m_child->setFocus(Qt::MouseFocusReason);
    return QWidget::eventFilter(watched, event);
}

} // namespace orvat
