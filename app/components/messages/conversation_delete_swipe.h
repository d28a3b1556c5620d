#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

class QVariantAnimation;

namespace orvat {

// The sideways offsets of the chats list's rows: at most one row rests open
// (at -76, "删除" behind it); a drag moves one row with the pointer; on
// release the rows settle in 180 ms, ease-out, all on one animation. Rows
// are named by their conversation key text.
class ConversationDeleteSwipe : public QObject
{
    Q_OBJECT
public:
    static constexpr int restDurationMs = 180;

    explicit ConversationDeleteSwipe(QObject *parent = nullptr);

    // Where the row is drawn now.
    qreal offsetOf(const QString &key) const;
    const std::optional<QString> &openKey() const { return m_openKey; }
    bool isOpen(const QString &key) const { return m_openKey == key; }
    bool isDragging() const { return m_dragKey.has_value(); }
    const std::optional<QString> &dragKey() const { return m_dragKey; }

    // Drags start from the row's rest offset; ignored while a delete runs.
    bool beginDrag(const QString &key);
    void dragBy(qreal delta);
    // `velocity` in px/s, negative to the left.
    void endDrag(qreal velocity);
    void cancelDrag();

    // Opens `key` (closing any other) or closes the open row, animated.
    void open(const QString &key);
    void close();
    // Forgets rows that left the list, without animating.
    void retain(const QSet<QString> &keys);

    // A delete of the open row runs: drags are ignored meanwhile.
    void setDeleting(bool deleting);
    bool isDeleting() const { return m_deleting; }

    // The one animation rows settle on (tests step it).
    QVariantAnimation *animation() const { return m_animation; }

signals:
    // Any offset or the open row changed: repaint.
    void changed();
    void opened(const QString &key);
    void closed(const QString &key);

private:
    struct Move
    {
        qreal from = 0;
        qreal to = 0;
    };
    qreal restOffset(const QString &key) const;
    void settle();
    void step(qreal progress);

    QVariantAnimation *m_animation;
    QHash<QString, qreal> m_offsets; // rows not at 0
    QHash<QString, Move> m_moves;
    std::optional<QString> m_openKey;
    std::optional<QString> m_dragKey;
    bool m_deleting = false;
};

} // namespace orvat
