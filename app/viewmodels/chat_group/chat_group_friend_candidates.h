#pragma once

#include "app/api/friend/friend_repository.h"
#include "app/models/friend/friend_summary.h"
#include "chat_group_candidate_list.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvat {

// The viewer's friends as invitee candidates, one keyword at a time.
struct ChatGroupFriendCandidatesState
{
    QList<FriendSummary> friends; // in the service's order, one per friend id
    QString keyword;              // trimmed; the list belongs to it
    std::optional<QString> nextCursor;
    bool hasMore = false;
    bool isLoading = true; // the first page
    bool isLoadingMore = false;
    std::optional<QString> errorMessage;

    friend bool operator==(const ChatGroupFriendCandidatesState &,
                           const ChatGroupFriendCandidatesState &) = default;
};

// refresh(), search(keyword) and loadMore() complete once their answer was
// applied or dropped. A failed first page leaves no friends and
// "好友列表暂时加载失败"; a failed further page keeps the list and reads
// "更多好友加载失败，请重试", and its cursor may be asked for again.
class ChatGroupFriendCandidatesController
    : public CandidateListController<FriendSummary, ChatGroupFriendCandidatesState,
                                     &ChatGroupFriendCandidatesState::friends>
{
public:
    explicit ChatGroupFriendCandidatesController(std::shared_ptr<FriendRepository> repository);
};

// One controller for whichever page watches it (the invite page, the
// create-group page); its first page loads when it is created.
std::shared_ptr<ChatGroupFriendCandidatesController> makeChatGroupFriendCandidates(Ref &ref);
inline const StateNotifierProvider<ChatGroupFriendCandidatesController>
    chatGroupFriendCandidatesProvider(makeChatGroupFriendCandidates, AutoDispose);

} // namespace orvat
