#pragma once

#include <QWidget>
#include <array>
#include <memory>

namespace orvat {

class ChatGroupInvitationsState;
class IncomingInvitationCard;
class InvitationJoinProgressCard;
class InvitationSectionHeader;
class OrvatIconButton;
class OrvatPagedListState;
class OrvatPagedListView;
class OrvatSecondaryAppBar;
class OrvatSecondaryTabView;
class OutgoingInvitationCard;
class ProviderContainer;

// "群申请": the received invitations still waiting for an answer (tab 0) and
// those the viewer sent (tab 1), each a paged list; after an accept, the wait
// for the group's chat above the received ones.
class ChatGroupInvitationsPage : public QWidget
{
    Q_OBJECT
public:
    // `initialTab` is clamped to 0..1.
    ChatGroupInvitationsPage(ProviderContainer &container, int initialTab,
                             QWidget *parent = nullptr);
    ~ChatGroupInvitationsPage() override;

    ChatGroupInvitationsState *state() const { return m_state; }
    OrvatSecondaryAppBar *appBar() const { return m_appBar; }
    OrvatSecondaryTabView *tabs() const { return m_tabs; }
    int selectedTab() const { return m_selectedTab; }
    // The list of a tab, built on first view.
    OrvatPagedListView *list(int tab) const;
    InvitationSectionHeader *receivedHeader() const { return m_header; }
    InvitationJoinProgressCard *joinProgressCard() const { return m_progressCard; }
    // The cards shown on a tab, top first.
    QList<IncomingInvitationCard *> incomingCards() const;
    QList<OutgoingInvitationCard *> outgoingCards() const;

    // "刷新申请": the selected tab from its first page.
    void refreshSelected();
    // "进入群聊".
    void enterReadyGroup();

private:
    QWidget *buildList(int tab);
    QWidget *buildReceivedHeader();
    IncomingInvitationCard *createIncomingCard(QWidget *parent);
    OutgoingInvitationCard *createOutgoingCard(QWidget *parent);
    void stateChanged();

    ProviderContainer &m_container;
    ChatGroupInvitationsState *m_state;
    OrvatSecondaryAppBar *m_appBar;
    OrvatIconButton *m_refresh;
    OrvatSecondaryTabView *m_tabs;
    int m_selectedTab;
    std::array<std::shared_ptr<OrvatPagedListState>, 2> m_states;
    std::array<OrvatPagedListView *, 2> m_lists{};
    InvitationSectionHeader *m_header = nullptr;
    InvitationJoinProgressCard *m_progressCard = nullptr;
};

} // namespace orvat
