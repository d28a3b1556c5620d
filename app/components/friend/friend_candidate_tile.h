#pragma once

#include "app/models/friend/friend_candidate.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace orvat {

class FriendAvatar;
class FriendCandidateActions;

// A found user: avatar, shown name (bold, at most two lines), a line under
// it (the given subtitle, else the recommendation label, else "Sorv号 " and
// the public number) and the relationship button, which the actions of its
// list drive. Its object name is "add_friend_" and the user id.
class FriendCandidateTile : public QWidget
{
    Q_OBJECT
public:
    FriendCandidateTile(FriendCandidate candidate, FriendCandidateActions *actions,
                        QString subtitle = {}, QWidget *parent = nullptr);

    const FriendCandidate &candidate() const { return m_candidate; }
    QPushButton *button() const { return m_button; }
    QString shownName() const;
    QString subtitleText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    FriendCandidate m_candidate;
    QPointer<FriendCandidateActions> m_actions;
    QString m_subtitle;
    FriendAvatar *m_avatar;
    QLabel *m_name;
    QLabel *m_line;
    QPushButton *m_button;
    bool m_namesFollowed = false;
};

} // namespace orvat
