/*
 * Holds the sideways offset of rows by key and moves them to rest with one shared animation that
 * runs from 0 to 1. A drag passes through beginDrag(), dragBy() and then endDrag() or
 * cancelDrag(); these endings, like open() and close(), lead to settle(), which notes a start and
 * an end for rows away from their rest, and step() interpolates between the two. A key missing
 * from m_offsets means offset 0. Whoever draws the rows repaints on changed().
 */
#include "conversation_delete_swipe.h"

#include "app/viewmodels/messages/conversation_delete_swipe_rule.h"

#include <QSet>
#include <QVariantAnimation>

namespace orvat {

namespace Rule = ConversationDeleteSwipeRule;

ConversationDeleteSwipe::ConversationDeleteSwipe(QObject *parent)
    : QObject(parent)
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(restDurationMs);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { step(value.toReal()); });
    // Makes sure the rows land exactly on their targets. If the last value was already 1.0, the
    // moves are gone and this just emits changed() once more.
    connect(m_animation, &QVariantAnimation::finished, this, [this] { step(1.0); });
}

qreal ConversationDeleteSwipe::offsetOf(const QString &key) const
{
    return m_offsets.value(key, 0);
}

qreal ConversationDeleteSwipe::restOffset(const QString &key) const
{
    return isOpen(key) ? Rule::openOffset : 0;
}

// Fails just while a delete runs. The row's pending move is dropped because the running animation
// would otherwise overwrite the offset the pointer sets.
bool ConversationDeleteSwipe::beginDrag(const QString &key)
{
    if (m_deleting)
        return false;
    m_dragKey = key;
    // The dragged row follows the pointer from where it is now.
    m_moves.remove(key);
    if (!m_offsets.contains(key) && isOpen(key))
        m_offsets.insert(key, Rule::openOffset);
    return true;
}

void ConversationDeleteSwipe::dragBy(qreal delta)
{
    if (!m_dragKey || m_deleting)
        return;
    const qreal next = Rule::dragged(offsetOf(*m_dragKey), delta);
    // Zero is stored as absence, so settle() does not have to look at rows that are back in place.
    if (next == 0)
        m_offsets.remove(*m_dragKey);
    else
        m_offsets.insert(*m_dragKey, next);
    emit changed();
}

// `velocity` and the current offset decide together through the rule. A row that was open and does
// not stay open goes through close(), which reports it; one that was never open slides back
// silently. The drag key is cleared first, since settle() skips the row being dragged.
void ConversationDeleteSwipe::endDrag(qreal velocity)
{
    if (!m_dragKey)
        return;
    const QString key = *m_dragKey;
    m_dragKey.reset();
    if (Rule::opensOnRelease(offsetOf(key), velocity)) {
        open(key);
        return;
    }
    if (isOpen(key)) {
        close();
        return;
    }
    settle();
}

void ConversationDeleteSwipe::cancelDrag()
{
    if (!m_dragKey)
        return;
    m_dragKey.reset();
    settle();
}

// The state is complete before the signals go out: switching from A to B emits closed(A) and then
// opened(B), with B already the open key. Reopening the same row animates it back but emits
// neither.
void ConversationDeleteSwipe::open(const QString &key)
{
    const std::optional<QString> previous = m_openKey;
    m_openKey = key;
    settle();
    if (previous && *previous != key)
        emit closed(*previous);
    if (previous != key)
        emit opened(key);
}

void ConversationDeleteSwipe::close()
{
    if (!m_openKey) {
        settle();
        return;
    }
    const QString key = *m_openKey;
    m_openKey.reset();
    settle();
    emit closed(key);
}

// Emits no signal, not even closed() for an open row that vanished. erase() returns the next
// position, so the loop advances by itself just for kept rows.
void ConversationDeleteSwipe::retain(const QSet<QString> &keys)
{
    for (auto it = m_offsets.begin(); it != m_offsets.end();) {
        if (keys.contains(it.key())) {
            ++it;
            continue;
        }
        m_moves.remove(it.key());
        it = m_offsets.erase(it);
    }
    if (m_openKey && !keys.contains(*m_openKey))
        m_openKey.reset();
    if (m_dragKey && !keys.contains(*m_dragKey))
        m_dragKey.reset();
}

// The flag is set before the drag is cancelled, so no new drag can begin in between. An open row
// stays open.
void ConversationDeleteSwipe::setDeleting(bool deleting)
{
    m_deleting = deleting;
    if (deleting)
        cancelDrag();
    emit changed();
}

// Moves start at the current offsets, so interrupting an animation causes no jump. When B opens
// while A rests open, A gets -76 to 0 and B gets 0 to -76 on the same run.
void ConversationDeleteSwipe::settle()
{
    m_moves.clear();
    QSet<QString> rows(m_offsets.keyBegin(), m_offsets.keyEnd());
    // A row opened without a drag has no stored offset yet and would be missed otherwise.
    if (m_openKey)
        rows.insert(*m_openKey);
    for (const QString &key : rows) {
        if (m_dragKey == key)
            continue;
        const Move move{offsetOf(key), restOffset(key)};
        if (move.from != move.to)
            m_moves.insert(key, move);
    }
    // start() does nothing on a running animation, so it is stopped first to give the new moves
    // the full duration.
    m_animation->stop();
    if (m_moves.isEmpty()) {
        emit changed();
        return;
    }
    m_animation->start();
}

void ConversationDeleteSwipe::step(qreal progress)
{
    for (auto it = m_moves.cbegin(); it != m_moves.cend(); ++it) {
        // For a move from -40 to -76, a progress of 0.5 gives -40 - 18 = -58.
        const qreal value = it->from + (it->to - it->from) * progress;
        if (value == 0)
            m_offsets.remove(it.key());
        else
            m_offsets.insert(it.key(), value);
    }
    if (progress >= 1.0)
        m_moves.clear();
    emit changed();
}

} // namespace orvat
