/*
 * Keeps a host's overlay entries in stacking order and moves visibility and keyboard focus along
 * with them. insert() wraps the content in a frame, places it by level and age, and gives a top
 * modal the focus; detach(), called from the entry's dismiss(), undoes this. Both end up in
 * updateCovered(), which hides or shows the host's child widgets according to the topmost page
 * entry. The order of m_entries is the source of truth, and restack() copies it to the frames.
 */
#include "overlay_layer.h"

#include "framework/async/later_turn.h"
#include "overlay_frame.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace orvat {

OverlayLayer::OverlayLayer(QWidget *host)
    : QObject(host)
    , m_host(host)
{
    setObjectName(QStringLiteral("overlay-layer"));
    host->installEventFilter(this);
}

OverlayLayer::~OverlayLayer()
{
    // Waiters resume once the host has gone, not in the middle of its teardown.
    std::vector<PendingResult> pending;
    // The results are copied out because the entries are children of this layer and are deleted
    // with it, before the later turn runs.
    for (const auto &entry : std::as_const(m_entries)) {
        if (entry)
            pending.push_back(entry->m_result);
    }
    if (!pending.empty()) {
        runOnLaterTurn([pending]() mutable {
            for (PendingResult &result : pending)
                result.complete();
        });
    }
}

OverlayLayer *OverlayLayer::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // A layer is a direct child of its host, so the first ancestor with such a child is the
        // nearest host.
        if (auto *layer = w->findChild<OverlayLayer *>(QString(), Qt::FindDirectChildrenOnly))
            return layer;
    }
    return nullptr;
}

void OverlayLayer::setContentColumnWidth(int maxWidth)
{
    if (maxWidth == m_columnWidth)
        return;
    m_columnWidth = maxWidth;
    for (const auto &entry : std::as_const(m_entries)) {
        if (entry)
            entry->layout();
    }
}

QRect OverlayLayer::contentArea() const
{
    return m_host ? centredColumn(m_host->rect(), m_columnWidth) : QRect();
}

QRect OverlayLayer::centredColumn(const QRect &area, int maxWidth)
{
    if (maxWidth <= 0 || area.width() <= maxWidth)
        return area;
    // For example, an area 1000 wide starting at 0 with maxWidth 600 gives left 200 and width 600.
    return QRect(area.left() + (area.width() - maxWidth) / 2, area.top(), maxWidth, area.height());
}

OverlayEntry *OverlayLayer::insert(QWidget *content, OverlayOptions options)
{
    auto *entry = new OverlayEntry(this, content, std::move(options), m_nextSequence++);
    auto *frame = new OverlayFrame(entry, m_host);
    entry->m_frame = frame;
    // Changing the parent hides a widget, which is why show() is called on the content below.
    content->setParent(frame);
    content->installEventFilter(frame);
    if (entry->options().input == OverlayInput::PassThrough)
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
    content->show();

    // Level decides first, then age. The new entry goes in front of the first one that ranks above
    // it, so a Normal dialog inserted while a Top notice is up lands beneath the notice.
    const auto above = [](const QPointer<OverlayEntry> &a, const OverlayEntry *b) {
        return a->options().level > b->options().level ||
               (a->options().level == b->options().level && a->m_sequence > b->m_sequence);
    };
    auto position = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const QPointer<OverlayEntry> &e) { return above(e, entry); });
    m_entries.insert(position, entry);
    entry->layout();
    restack();
    frame->show();
    if (entry->isModal()) {
        // Read before takeFocus() moves the focus, so that detach() can give it back. A modal
        // inserted below another one records it too but leaves the focus alone.
        entry->m_savedFocus = m_host->window()->focusWidget();
        if (topModal() == entry)
            entry->takeFocus();
    }
    // After the focus moved into the page: hiding what had it moves it nowhere.
    updateCovered();
    return entry;
}

QCoro::Task<std::any> OverlayLayer::showModal(QWidget *content, OverlayOptions options)
{
    return insert(content, std::move(options))->result();
}

QList<OverlayEntry *> OverlayLayer::entries() const
{
    QList<OverlayEntry *> result;
    for (const auto &entry : m_entries) {
        if (entry)
            result << entry.data();
    }
    return result;
}

OverlayEntry *OverlayLayer::topModal() const
{
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        if (*it && (*it)->isModal() && !(*it)->isSuspended())
            return it->data();
    }
    return nullptr;
}

bool OverlayLayer::handleBack()
{
    OverlayEntry *top = topModal();
    if (!top)
        return false;
    // A modal that does not allow the back action still uses it up, so nothing behind the modal
    // reacts to it.
    if (top->options().dismissOn.testFlag(DismissTrigger::BackAction))
        top->requestDismiss();
    return true;
}

QRect OverlayLayer::rectOf(const QWidget *widget) const
{
    if (!m_host || !widget)
        return {};
    return QRect(widget->mapTo(m_host, QPoint(0, 0)), widget->size());
}

bool OverlayLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize) {
        for (const auto &entry : std::as_const(m_entries)) {
            if (entry)
                entry->layout();
        }
    }
    return QObject::eventFilter(watched, event);
}

void OverlayLayer::restack()
{
    // Each raise() puts a frame on top of its siblings, so going bottom first leaves the frames in
    // list order.
    for (const auto &entry : std::as_const(m_entries)) {
        if (entry && entry->m_frame)
            entry->m_frame->raise();
    }
}

void OverlayLayer::detach(OverlayEntry *entry)
{
    const qsizetype index = m_entries.indexOf(entry);
    if (index < 0)
        return;
    // Taken out first, so that updateCovered() and topModal() no longer count this entry.
    m_entries.removeAt(index);
    // Shown again before the focus goes back to what it left.
    updateCovered();
    if (!entry->isModal())
        return;

    QPointer<QWidget> saved = entry->m_savedFocus;
    const auto insideEntry = [entry](const QWidget *w) {
        return w && entry->m_frame && entry->m_frame->isAncestorOf(w);
    };
    // A modal still open above this one will hand the focus back when it goes.
    for (qsizetype i = index; i < m_entries.size(); ++i) {
        // After the removal, index points at the entry that was directly above, so this finds the
        // nearest modal over the closing one.
        OverlayEntry *above = m_entries.at(i);
        if (!above || !above->isModal())
            continue;
        // Say A was opened from a button and B from a field in A. If A closes first, B's saved
        // focus changes from that field, which goes away with A, to the button. A saved widget
        // outside A is kept.
        if (!above->m_savedFocus || insideEntry(above->m_savedFocus))
            above->m_savedFocus = saved;
        return;
    }
    // Without a usable saved widget, the next modal down takes the focus, so the keyboard stays
    // within it.
    if (saved && !insideEntry(saved))
        saved->setFocus(Qt::OtherFocusReason);
    else if (OverlayEntry *below = topModal())
        below->takeFocus();
}

void OverlayLayer::updateCovered()
{
    if (!m_host)
        return;
    // Index of the topmost page entry in effect, or -1 when there is none; covered then stays
    // empty and everything hidden here is shown again.
    qsizetype page = -1;
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        const OverlayEntry *entry = m_entries.at(i);
        if (entry && !entry->isDismissed() && !entry->isSuspended() &&
            entry->options().cover == OverlayCover::Page) {
            page = i;
            break;
        }
    }
    QList<QWidget *> covered;
    if (page >= 0) {
        // The frames of the page and of what is over it, and suspended ones,
        // which stay hidden whatever covers them.
        QList<QWidget *> above;
        for (const auto &entry : std::as_const(m_entries)) {
            if (entry && entry->isSuspended() && entry->m_frame)
                above << entry->m_frame.data();
        }
        for (qsizetype i = page; i < m_entries.size(); ++i) {
            if (m_entries.at(i) && m_entries.at(i)->m_frame)
                above << m_entries.at(i)->m_frame.data();
        }
        for (QObject *child : m_host->children()) {
            auto *widget = qobject_cast<QWidget *>(child);
            // Child windows of the host are left out, as they are not drawn inside it.
            if (widget && !widget->isWindow() && !above.contains(widget))
                covered << widget;
        }
    }
    // Back first what is no longer covered; a widget some other code hid stays hidden.
    for (qsizetype i = m_covered.size() - 1; i >= 0; --i) {
        QWidget *widget = m_covered.at(i);
        if (widget && covered.contains(widget))
            continue;
        m_covered.removeAt(i);
        if (widget)
            widget->show();
    }
    for (QWidget *widget : std::as_const(covered)) {
        // Only widgets hidden by this call are recorded, so the list holds just what this layer
        // has to show again.
        if (widget->isHidden() || m_covered.contains(widget))
            continue;
        widget->hide();
        m_covered << widget;
    }
}

} // namespace orvat
