#pragma once

#include "app/components/messages/messages_list_view.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <unordered_map>

namespace orvat {

// One member as a pick list shows it.
struct GroupMemberPickRow
{
    qint64 userId = 0;
    QString name; // the shown name
    QString avatarUrl;
    // The framed label at the end ("管理员", "群成员"); unused with check marks.
    QString tag;
    bool checked = false;

    friend bool operator==(const GroupMemberPickRow &, const GroupMemberPickRow &) = default;
};

// What a row ends with.
enum class GroupMemberPickMark { check, tag };

// The rows of a pick list. With check marks each row is checkable for
// assistive technology too: setting its check state asks the owner through
// `toggleRequested`, as a click does, and the owner decides.
class GroupMemberPickModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { UserIdRole = Qt::UserRole + 1, AvatarUrlRole, TagRole };

    explicit GroupMemberPickModel(GroupMemberPickMark mark, QObject *parent = nullptr);

    GroupMemberPickMark mark() const { return m_mark; }
    const QList<GroupMemberPickRow> &rows() const { return m_rows; }
    void setRows(QList<GroupMemberPickRow> rows);
    void setChecked(qint64 userId, bool checked);
    int rowOf(qint64 userId) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void toggleRequested(qint64 userId);

private:
    GroupMemberPickMark m_mark;
    QList<GroupMemberPickRow> m_rows;
};

// A painted list of members: round avatar, shown name and, at the end, a
// round check mark 20 units across (filled in the brand colour with a white
// tick when checked, white with a light edge otherwise; it changes over
// 150 ms) or a small framed tag. A click, Enter or Space on a row reports it
// through `rowActivated`. For assistive technology a row's selection is its
// check mark (with tags: nothing), and its toggle action reports the row as
// a click does; the owner decides what follows.
class GroupMemberPickList : public MessagesListView
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 64;
    static constexpr int kAvatarSide = 40;
    static constexpr int kCheckSide = 20;
    static constexpr std::chrono::milliseconds kCheckTransition{150};

    explicit GroupMemberPickList(GroupMemberPickMark mark, QWidget *parent = nullptr);
    ~GroupMemberPickList() override;

    GroupMemberPickModel *pickModel() const { return m_model; }
    // Where the row of `userId` is drawn, in viewport coordinates.
    QRect rowRect(qint64 userId) const;
    // How far the row's mark has turned to checked, 0 to 1.
    qreal checkProgress(qint64 userId) const;

signals:
    void rowActivated(qint64 userId);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    class Delegate;

    void markChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles);
    void turnMark(qint64 userId, bool checked);
    void selectionToggled(const QItemSelection &selected, const QItemSelection &deselected);
    // Selects exactly the checked rows.
    void syncSelection();

    GroupMemberPickModel *m_model;
    // How far each row's mark is checked now; rows not in it are at rest.
    QHash<qint64, qreal> m_progress;
    std::unordered_map<qint64, std::unique_ptr<ClockAnimation>> m_turns;
    bool m_syncing = false;
};

} // namespace orvat
