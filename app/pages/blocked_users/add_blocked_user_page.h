#pragma once

#include "app/viewmodels/blocked_users/add_blocked_user_state.h"

#include <QList>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace orvat {

class FriendAvatar;
class OrvatImageSpinner;
class OrvatInputField;
class ProviderContainer;

// One found user on the add page: avatar, name, the friend line or the Sorv
// number, and "加入" (a spinner while this user's block runs).
class AddBlockedUserCandidateRow : public QWidget
{
    Q_OBJECT
public:
    AddBlockedUserCandidateRow(const FriendCandidate &candidate, const QString &displayName,
                               QWidget *parent = nullptr);

    const FriendCandidate &candidate() const { return m_candidate; }
    QPushButton *joinButton() const { return m_join; }
    QString detailText() const;
    void setBlocking(bool blocking);
    // The hairline between two results, drawn at the top of the lower one.
    void setDividerAbove(bool shown);

signals:
    void joinRequested(const FriendCandidate &candidate);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FriendCandidate m_candidate;
    QPushButton *m_join;
    QLabel *m_detail;
    OrvatImageSpinner *m_spinner;
    bool m_dividerAbove = false;
};

// "添加黑名单": find a user by their full Sorv number or phone number and block
// them. It closes with true once a block went through; closing it cancels
// what still runs.
class AddBlockedUserPage : public QWidget, private AddBlockedUserUi
{
    Q_OBJECT
public:
    explicit AddBlockedUserPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~AddBlockedUserPage() override;

    AddBlockedUserState &state() const { return *m_state; }
    QLineEdit *searchEdit() const;
    QPushButton *searchButton() const { return m_submit; }
    QString messageText() const;
    // The line shown instead of results (the hint or the empty result), empty when none.
    QString statusText() const;
    QList<AddBlockedUserCandidateRow *> candidateRows() const { return m_rows; }

    void submit();

private:
    QCoro::Task<bool> confirmBlock(FriendCandidate candidate) override;
    void toast(const QString &text) override;
    void finished() override;

    void refresh();

    ProviderContainer &m_container;
    std::unique_ptr<AddBlockedUserState> m_state;
    OrvatInputField *m_field;
    QPushButton *m_submit;
    OrvatImageSpinner *m_submitSpinner;
    OrvatImageSpinner *m_resultsSpinner;
    QLabel *m_status;
    QVBoxLayout *m_results;
    QList<AddBlockedUserCandidateRow *> m_rows;
    std::optional<QList<FriendCandidate>> m_shown;
};

} // namespace orvat
