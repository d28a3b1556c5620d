/*
 * Supplies one group's members, a page at a time, to the shared candidate-list base. The
 * controller hands that base a page fetcher bound to the group, the user id as each member's
 * identity, and two failure texts. The factory calls start() before it returns the controller.
 */
#include "chat_group_member_candidates.h"

namespace orvat {

namespace {

// A free coroutine with by-value parameters: its frame keeps the repository, cursor and keyword
// alive across the await, without leaning on a lambda's captures.
QCoro::Task<CursorPage<ChatGroupMember>>
fetchMemberPage(std::shared_ptr<ChatGroupRepository> repository, qint64 groupId,
                std::optional<QString> cursor, QString keyword)
{
    ChatGroupMembersQuery query;
    query.cursor = std::move(cursor);
    query.keyword = std::move(keyword);
    co_return co_await repository->fetchMembers(groupId, std::move(query));
}

} // namespace

ManagedGroupMemberCandidatesController::ManagedGroupMemberCandidatesController(
    std::shared_ptr<ChatGroupRepository> repository, qint64 groupId)
    : CandidateListController(
          [repository, groupId](std::optional<QString> cursor, QString keyword) {
              return fetchMemberPage(repository, groupId, std::move(cursor), std::move(keyword));
          },
          [](const ChatGroupMember &m) { return m.userId; },
          {QStringLiteral("群成员加载失败"), QStringLiteral("更多群成员加载失败，请重试")})
    , m_groupId(groupId)
{}

std::shared_ptr<ManagedGroupMemberCandidatesController>
makeManagedGroupMemberCandidates(Ref &ref, const qint64 &groupId)
{
    auto controller = std::make_shared<ManagedGroupMemberCandidatesController>(
        ref.watch(chatGroupRepositoryProvider), groupId);
    controller->start();
    return controller;
}

} // namespace orvat
