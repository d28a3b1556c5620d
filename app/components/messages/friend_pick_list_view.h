#pragma once

#include "messages_list_view.h"

namespace orvat {

// The create-group page's friends: painted rows over a plain item model that
// the page fills. A row with a user id is a friend (avatar, name, an optional
// second line, a round check mark from Qt::CheckStateRole); a row without
// one is a letter header. Clicks and Return/Space on a friend ask the page
// through `toggleRequested`; the page decides and rebuilds the rows.
class FriendPickListView : public MessagesListView
{
    Q_OBJECT
public:
    static constexpr int UserIdRole = Qt::UserRole + 1;
    static constexpr int AvatarUrlRole = Qt::UserRole + 2;
    static constexpr int NoteRole = Qt::UserRole + 3;
    static constexpr int personRowHeight = 56;
    static constexpr int headerRowHeight = 28;

    explicit FriendPickListView(QWidget *parent = nullptr);
    ~FriendPickListView() override;

signals:
    void toggleRequested(qint64 userId);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    class Delegate;
    friend class Delegate;

    void toggle(const QModelIndex &index);
};

} // namespace orvat
