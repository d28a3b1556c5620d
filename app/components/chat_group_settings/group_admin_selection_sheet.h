#pragma once

#include "app/models/chat_group/chat_group_member.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvat {

class GroupMemberPickList;

// A member the owner may make an administrator, as the sheet shows it.
struct GroupAdminCandidate
{
    ChatGroupMember member; // as shown: the viewer's own row with the viewer's profile
    QString shownName;
};

// The content of the administrator sheet: title "设置管理员", a search over
// the shown name, nickname and sort key, the candidates with round check
// marks, "未找到群成员" when none matches, and "确认（已选 n）", which closes
// the sheet with the chosen user ids. There is no upper limit.
class GroupAdminSelectionSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kHeightFraction = 0.8;

    GroupAdminSelectionSheet(QList<GroupAdminCandidate> candidates, QSet<qint64> selected,
                             QWidget *parent = nullptr);

    // The trimmed search is empty, or found without case in the shown name,
    // the nickname or the nickname's sort key.
    static bool matches(const QString &search, const GroupAdminCandidate &candidate);

    const QSet<qint64> &selected() const { return m_selected; }
    void toggle(qint64 userId);
    void confirm();

    QLabel *title() const { return m_title; }
    QLineEdit *searchField() const { return m_search; }
    GroupMemberPickList *list() const { return m_list; }
    QLabel *emptyText() const { return m_empty; }
    QPushButton *confirmButton() const { return m_confirm; }

private:
    void applySearch();
    void updateConfirm();

    QList<GroupAdminCandidate> m_candidates;
    QSet<qint64> m_selected;
    QLabel *m_title;
    QLineEdit *m_search;
    GroupMemberPickList *m_list;
    QLabel *m_empty;
    QPushButton *m_confirm;
};

// Shows the sheet (the overlay takes `content`) at 0.8 of the window's
// height and resolves with the chosen ids, nothing when it was dismissed.
QCoro::Task<std::optional<QSet<qint64>>>
showGroupAdminSelectionSheet(const QWidget *context, GroupAdminSelectionSheet *content);

} // namespace orvat
