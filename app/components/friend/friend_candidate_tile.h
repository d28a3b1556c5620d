#pragma once

#include "app/models/friend/friend_candidate.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QBoxLayout;
class QLabel;
class QPushButton;

namespace orvat {

class FriendAvatar;
class FriendCandidateActions;

// What an address-book match shows of its contact.
struct FriendCandidateContact
{
    QString name; // empty when the contact has none
    QString maskedPhone;
};

// A found user: avatar, shown name (bold, at most two lines), a line under
// it (the given subtitle, else the recommendation label, else "Sorv号 " and
// the public number; for an address-book match "通讯录：" with the contact's
// name and the masked number at its end) and the relationship button, which
// the actions of its list drive. In the address-book list the card itself
// opens the user's profile. Its object name is "add_friend_" and the user id.
class FriendCandidateTile : public QWidget
{
    Q_OBJECT
public:
    FriendCandidateTile(FriendCandidate candidate, FriendCandidateActions *actions,
                        QString subtitle = {}, QWidget *parent = nullptr);
    FriendCandidateTile(FriendCandidate candidate, FriendCandidateActions *actions,
                        FriendCandidateContact contact, QWidget *parent = nullptr);

    const FriendCandidate &candidate() const { return m_candidate; }
    QPushButton *button() const { return m_button; }
    // The card that opens the profile; null outside the address-book list.
    QAbstractButton *card() const;
    QString shownName() const;
    QString subtitleText() const;
    // "通讯录：" and the contact's name; empty for a tile of no match.
    QString contactText() const;
    QString maskedPhoneText() const;
    // The masked number stands under the contact's name instead of beside it.
    bool contactOnTwoLines() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    FriendCandidateTile(FriendCandidate candidate, FriendCandidateActions *actions,
                        QString subtitle, std::optional<FriendCandidateContact> contact,
                        QWidget *parent);
    void refresh();
    void placeContact();

    FriendCandidate m_candidate;
    QPointer<FriendCandidateActions> m_actions;
    QString m_subtitle;
    std::optional<FriendCandidateContact> m_contact;
    QWidget *m_card;
    FriendAvatar *m_avatar;
    QLabel *m_name;
    QLabel *m_line;
    QLabel *m_masked = nullptr;
    QBoxLayout *m_contactRow = nullptr;
    QPushButton *m_button;
    bool m_namesFollowed = false;
};

} // namespace orvat
