#pragma once

#include "app/models/chat_group/chat_group_member.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvat {

class GroupMemberPickList;
class GroupOwnerSelectionState;
class OrvatImageSpinner;
class ProviderContainer;

// Where the owner picks the member who becomes the group's new owner: app
// bar "选择新群主", a member search and the active members other than the
// owner, each tagged "管理员" or "群成员". A tap answers `chosen` while the
// session the page opened in holds; the page route closes with it.
class GroupOwnerSelectionPage : public QWidget
{
    Q_OBJECT
public:
    GroupOwnerSelectionPage(ProviderContainer &container, qint64 groupId,
                            QWidget *parent = nullptr);
    ~GroupOwnerSelectionPage() override;

    GroupOwnerSelectionState *state() const { return m_state; }
    QLineEdit *searchField() const { return m_search; }
    GroupMemberPickList *list() const { return m_list; }
    // The end of the list: a spinner, a button (retry, more) or a line.
    OrvatImageSpinner *spinner() const { return m_spinner; }
    QPushButton *footerButton() const { return m_footerButton; }
    QLabel *footerText() const { return m_footerText; }

    void choose(qint64 userId);

signals:
    void chosen(const orvat::ChatGroupMember &member);

private:
    void render();

    ProviderContainer &m_container;
    GroupOwnerSelectionState *m_state;
    QLineEdit *m_search;
    GroupMemberPickList *m_list;
    OrvatImageSpinner *m_spinner;
    QPushButton *m_footerButton;
    QLabel *m_footerText;
};

} // namespace orvat
