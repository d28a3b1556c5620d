#pragma once

#include "conversation_list_model.h"
#include "messages_list_view.h"

#include <QElapsedTimer>
#include <QHash>
#include <QListView>
#include <QPointer>
#include <memory>
#include <unordered_map>

namespace orvat {

class ConversationDeleteSwipe;

// The chats tab's list: one model, painted rows. A conversation row follows a
// sideways mouse drag or touchpad scroll and can rest open with "删除" behind
// it (one row at a time); Delete on the current row, or the row's context
// menu, deletes it too. The wheel
// turned up past the top, or a drag down there, asks for a refresh.
class ConversationListView : public MessagesListView
{
    Q_OBJECT
public:
    static constexpr int conversationRowHeight = 72;
    static constexpr int entryRowHeight = 68;
    static constexpr int avatarSide = 48;

    explicit ConversationListView(QWidget *parent = nullptr);
    ~ConversationListView() override;

    ConversationListModel *listModel() const { return m_model; }
    ConversationDeleteSwipe *swipe() const { return m_swipe; }

    // The row's rectangle of the revealed delete action, in viewport
    // coordinates (empty unless the row is open).
    QRect deleteActionRect(int row) const;
    // The avatar's rectangle of a row, in viewport coordinates.
    QRect avatarRect(int row) const;
    // Whether the delete of this key text is running (its label is a spinner).
    bool isDeleteRunning(const QString &key) const;
    void setDeleteRunning(const QString &key, bool running);

signals:
    void entryActivated(ConversationListItem::Kind kind);
    void conversationActivated(const QString &key);
    void avatarActivated(const QString &key);
    void deleteRequested(const QString &key);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void aboutToRefresh() override;

private:
    class Delegate;
    friend class Delegate;

    enum class Gesture { none, pending, swipe, pull, scroll };

    void activate(int row, const QPoint &pos);
    QString keyAt(int row) const;
    void requestDelete(int row);
    void endWheelSwipe();

    ConversationListModel *m_model;
    ConversationDeleteSwipe *m_swipe;
    QString m_deleting;

    Gesture m_gesture = Gesture::none;
    QPoint m_pressPos;
    QPoint m_lastPos;
    int m_pressRow = -1;
    // Recent pointer samples (time ms, x) for the release velocity.
    QList<QPair<quint64, qreal>> m_samples;
    TimerHandle m_wheelSwipeEnd;
};

} // namespace orvat
