#include "bookmark_keyboard_back.h"

#include "engine/app_lifecycle.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace orvat {

BookmarkKeyboardBack::BookmarkKeyboardBack(QWidget *child, std::function<void()> onBack,
                                           std::function<void()> onResume, AppLifecycle *lifecycle,
                                           QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_onBack(std::move(onBack))
    , m_onResume(std::move(onResume))
    , m_followsLifecycle(lifecycle != nullptr)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    // Escape must reach us even before the user clicked into a field.
    setFocusPolicy(Qt::StrongFocus);
    if (lifecycle) {
        connect(lifecycle, &AppLifecycle::stateChanged, this, [this](AppLifecycleState state) {
            if (state == AppLifecycleState::Resumed && m_onResume)
                m_onResume();
        });
    }
}

void BookmarkKeyboardBack::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (m_onBack)
            m_onBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool BookmarkKeyboardBack::event(QEvent *event)
{
    if (!m_followsLifecycle) {
        if (event->type() == QEvent::WindowDeactivate) {
            m_windowWasInactive = true;
        } else if (event->type() == QEvent::WindowActivate && m_windowWasInactive) {
            m_windowWasInactive = false;
            if (m_onResume)
                m_onResume();
        }
    }
    return QWidget::event(event);
}

} // namespace orvat
