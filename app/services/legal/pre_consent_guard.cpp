/*
 * Filters the events of the whole application and swallows clipboard keys, context menus and
 * middle clicks until the consent test passes, and clears a clipboard or selection that the
 * application itself took. ensureInstalled creates or reuses a single filter object, found again
 * by its object name among the application's direct children. The event filter and the clipboard
 * slot both ask isGuarding each time, so no state has to be switched when consent changes.
 */
#include "pre_consent_guard.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace orvat {

namespace {

const char guardName[] = "orvat_pre_consent_guard";

bool isClipboardKey(const QKeyEvent *event)
{
    return event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut) ||
           event->matches(QKeySequence::Paste);
}

bool isMiddleButton(const QEvent *event)
{
    // The cast holds because eventFilter calls this only for the three mouse button event types.
    return static_cast<const QMouseEvent *>(event)->button() == Qt::MiddleButton;
}

} // namespace

PreConsentGuard::PreConsentGuard(ConsentTest consentGiven, QObject *parent)
    : QObject(parent)
    , m_consentGiven(std::move(consentGiven))
{
    setObjectName(QLatin1String(guardName));
}

PreConsentGuard *PreConsentGuard::installed()
{
    auto *app = QCoreApplication::instance();
    return app ? app->findChild<PreConsentGuard *>(QLatin1String(guardName),
                                                   Qt::FindDirectChildrenOnly)
               : nullptr;
}

PreConsentGuard *PreConsentGuard::ensureInstalled(ConsentTest consentGiven)
{
    if (auto *existing = installed()) {
        // Only the test is replaced; the filter and the clipboard connection from the first call
        // stay in place, so neither is registered twice.
        existing->setConsentTest(std::move(consentGiven));
        return existing;
    }
    // The application object must exist by now: it is dereferenced below and, as parent, deletes
    // the guard.
    auto *app = QCoreApplication::instance();
    auto *guard = new PreConsentGuard(std::move(consentGiven), app);
    app->installEventFilter(guard);
    if (auto *gui = qobject_cast<QGuiApplication *>(app)) {
        if (QClipboard *clipboard = gui->clipboard())
            connect(clipboard, &QClipboard::changed, guard, &PreConsentGuard::releaseIfOurs);
    }
    return guard;
}

bool PreConsentGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // The key is matched first, so the consent test runs only for clipboard keys.
        if (isClipboardKey(static_cast<QKeyEvent *>(event)) && isGuarding()) {
            // Claiming the override keeps the key from any shortcut; the press
            // itself then goes nowhere.
            event->accept();
            return true;
        }
        break;
    case QEvent::ContextMenu:
        if (isGuarding()) {
            event->accept();
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        if (isMiddleButton(event) && isGuarding()) {
            event->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// A selection made with the mouse is offered as the primary selection; before
// consent nothing of ours may be offered to other applications.
void PreConsentGuard::releaseIfOurs(QClipboard::Mode mode)
{
    // Clearing can emit changed again and re-enter this slot; the flag ends that inner call.
    if (m_releasing || !isGuarding())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    const bool ours = mode == QClipboard::Selection   ? clipboard->ownsSelection()
                      : mode == QClipboard::Clipboard ? clipboard->ownsClipboard()
                                                      : false;
    if (!ours)
        return;
    m_releasing = true;
    clipboard->clear(mode);
    m_releasing = false;
}

} // namespace orvat
