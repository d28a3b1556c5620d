#pragma once

#include "app/api/chat_group/chat_group_repository.h"
#include "app/models/chat_group/chat_group_member.h"
#include "chat_group_candidate_list.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvat {

// The active members of one managed group as invitee candidates.
struct ManagedGroupMemberCandidatesState
{
    QList<ChatGroupMember> members; // one per user id, in the service's order
    QString keyword;                // trimmed; the list belongs to it
    std::optional<QString> nextCursor;
    bool hasMore = false;
    bool isLoading = true; // the first page
    bool isLoadingMore = false;
    std::optional<QString> errorMessage;

    friend bool operator==(const ManagedGroupMemberCandidatesState &,
                           const ManagedGroupMemberCandidatesState &) = default;
};

// The friend candidates' contract over one group's members: "群成员加载失败"
// for a failed first page, "更多群成员加载失败，请重试" for a further one.
class ManagedGroupMemberCandidatesController
    : public CandidateListController<ChatGroupMember, ManagedGroupMemberCandidatesState,
                                     &ManagedGroupMemberCandidatesState::members>
{
public:
    ManagedGroupMemberCandidatesController(std::shared_ptr<ChatGroupRepository> repository,
                                           qint64 groupId);

    qint64 groupId() const { return m_groupId; }

private:
    qint64 m_groupId;
};

std::shared_ptr<ManagedGroupMemberCandidatesController>
makeManagedGroupMemberCandidates(Ref &ref, const qint64 &groupId);
inline const StateNotifierProviderFamily<ManagedGroupMemberCandidatesController, qint64>
    managedGroupMemberCandidatesProvider(makeManagedGroupMemberCandidates, AutoDispose);

} // namespace orvat
