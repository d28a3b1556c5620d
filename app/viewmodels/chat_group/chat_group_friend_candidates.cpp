/*
 * Feeds friends, by page and keyword, into the shared candidate list, each identified by
 * friendUserId. The factory builds the controller on the watched repository and starts it before
 * handing it out.
 */
#include "chat_group_friend_candidates.h"

namespace orvat {

namespace {

// Takes its arguments by value so that the coroutine frame keeps the repository and both texts
// alive across the await, whatever happens to the calling lambda.
QCoro::Task<CursorPage<FriendSummary>> fetchFriendPage(std::shared_ptr<FriendRepository> repository,
                                                       std::optional<QString> cursor,
                                                       QString keyword)
{
    co_return co_await repository->fetchFriends(std::move(cursor), std::move(keyword));
}

} // namespace

ChatGroupFriendCandidatesController::ChatGroupFriendCandidatesController(
    std::shared_ptr<FriendRepository> repository)
    : CandidateListController(
          [repository](std::optional<QString> cursor, QString keyword) {
              return fetchFriendPage(repository, std::move(cursor), std::move(keyword));
          },
          [](const FriendSummary &f) { return f.friendUserId; },
          {QStringLiteral("好友列表暂时加载失败"), QStringLiteral("更多好友加载失败，请重试")})
{}

std::shared_ptr<ChatGroupFriendCandidatesController> makeChatGroupFriendCandidates(Ref &ref)
{
    auto controller =
        std::make_shared<ChatGroupFriendCandidatesController>(ref.watch(friendRepositoryProvider));
    controller->start();
    return controller;
}

} // namespace orvat
