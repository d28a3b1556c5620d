#pragma once

#include "app/models/chat_group/chat_group_member.h"
#include "app/viewmodels/chat_group_settings/chat_group_all_members.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace orvat {

class OrvatBottomSheet;
class OrvatImageSpinner;
class ProviderContainer;

// One member in the all-members sheet: avatar, shown name and role.
class ChatGroupAllMembersRow : public QAbstractButton
{
    Q_OBJECT
public:
    ChatGroupAllMembersRow(const ChatGroupMember &member, const QString &name,
                           QWidget *parent = nullptr);
    const ChatGroupMember &member() const { return m_member; }
    static QString roleLabel(const QString &role);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ChatGroupMember m_member;
};

// The content of the all-members sheet: the title, the members read so far
// and, at the end, "加载更多", a progress mark, or "加载失败，点击重试". The
// next page loads when the list comes within 240 pixels of its end. A tap
// on a member closes the sheet with that member; a session change closes it
// with nothing.
class ChatGroupAllMembersSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr int loadAhead = 240;
    static constexpr qreal heightShare = 0.78;
    static constexpr qreal minHeightShare = 0.5;
    static constexpr qreal maxHeightShare = 0.94;

    using NameOf = std::function<QString(const ChatGroupMember &)>;

    ChatGroupAllMembersSheet(ProviderContainer &container, qint64 groupId, qint64 memberCount,
                             NameOf nameOf, int windowHeight, QWidget *parent = nullptr);

    ChatGroupAllMembers *pager() const { return m_pager; }
    QList<ChatGroupAllMembersRow *> rows() const { return m_rows; }
    QPushButton *moreButton() const { return m_more; }
    QPushButton *retryButton() const { return m_retry; }
    QScrollArea *scrollArea() const { return m_scroll; }
    void setSheet(OrvatBottomSheet *sheet);

    // Starts the first page.
    void start();
    QSize sizeHint() const override;

signals:
    // The sheet closes: with the tapped member, or nothing.
    void finished(std::optional<orvat::ChatGroupMember> member);

private:
    void refresh();
    void loadMore();
    void maybeLoadMore();
    void finish(std::optional<ChatGroupMember> member);

    NameOf m_nameOf;
    int m_height;
    ChatGroupAllMembers *m_pager;
    QLabel *m_title;
    QScrollArea *m_scroll;
    QVBoxLayout *m_list;
    QList<ChatGroupAllMembersRow *> m_rows;
    QPushButton *m_more;
    QPushButton *m_retry;
    OrvatImageSpinner *m_spinner;
    QPointer<OrvatBottomSheet> m_sheet;
    bool m_finished = false;
};

// Shows the sheet over the window of `context`; the member tapped, or
// nothing when it was dismissed or closed itself.
QCoro::Task<std::optional<ChatGroupMember>>
showChatGroupAllMembersSheet(QWidget *context, ProviderContainer *container, qint64 groupId,
                             qint64 memberCount, ChatGroupAllMembersSheet::NameOf nameOf);

} // namespace orvat
