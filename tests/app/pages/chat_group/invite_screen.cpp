/*
 * Opens the invite page in a routed window for tests and builds the JSON records that the scripted
 * server answers with. The constructor first caches user 42 in a user manager, then builds the
 * window with that manager in place of the provided one, and opens the location last. The caller's
 * callback is handed to that last step so it can register answers in time.
 */
#include "invite_screen.h"

#include "app/managers/ov_user_manager_provider.h"
#include "app/pages/chat_group/invite_chat_group_friends_page.h"
#include "tests/support/run_task.h"

namespace orvat::test {

namespace {

// The current user lives in memory only.
class MemoryUsers final : public OVUserPersistence
{
public:
    QCoro::Task<> save(OVUser) override { co_return; }
    // Nothing is restored from here, so the current user is the one the constructor caches.
    QCoro::Task<std::optional<OVUser>> load(QString) override { co_return std::nullopt; }
    QCoro::Task<> remove(QString) override { co_return; }
};

} // namespace

InviteScreen::InviteScreen(QString location, std::function<void(InviteScreen &)> prepare,
                           QSize size)
{
    auto users = std::make_shared<OVUserManager>(std::make_shared<MemoryUsers>());
    OVUser::Fields me;
    me.id = QStringLiteral("42");
    me.nickname = QStringLiteral("我");
    runTask(users->cacheLoginUser(OVUser(me)));
    build(
        {ovUserManagerProvider.overrideWithValue(users)},
        [](ProviderContainer &c) {
            return std::vector<RouteEntry>{
                Route{.path = QStringLiteral("/chat-groups/:chat_group_id/invite-friends"),
                      .builder =
                          [&c](const RouteState &state) {
                              // For "/chat-groups/5/invite-friends" the id is 5. A missing or
                              // non-numeric parameter becomes 0, because toLongLong() returns 0 on
                              // failure.
                              return new InviteChatGroupFriendsPage(
                                  c, state.pathParameter(QStringLiteral("chat_group_id"))
                                         .value_or(QString())
                                         .toLongLong());
                          }},
            };
        },
        size);
    open(location, [&] {
        // The callback is optional, and calling an empty std::function would throw.
        if (prepare)
            prepare(*this);
    });
}

// The role varies but the membership status is fixed to active. The limit minus the count is the
// number of places left.
nlohmann::json groupDetailJson(qint64 id, const std::string &role, qint64 limit, qint64 count)
{
    return {{"id", id},
            {"name", "读书会"},
            {"status", "active"},
            {"member_limit", limit},
            {"member_count", count},
            {"membership", {{"role", role}, {"status", "active"}}}};
}

nlohmann::json managedGroupJson(qint64 id, const std::string &name, qint64 members)
{
    return {{"id", id},           {"name", name},
            {"status", "active"}, {"member_count", members},
            {"my_role", "owner"}, {"my_status", "active"}};
}

nlohmann::json friendsPageJson(std::initializer_list<qint64> ids, bool hasMore, nlohmann::json next)
{
    // Starts as an explicit array, since a default json value is null and an empty id list would
    // otherwise be sent as null.
    nlohmann::json items = nlohmann::json::array();
    for (qint64 id : ids)
        items.push_back({{"friend_user_id", id}, {"nickname", "好友" + std::to_string(id)}});
    return {{"items", items}, {"has_more", hasMore}, {"next_cursor", next}};
}

nlohmann::json emptyPageJson()
{
    return {{"items", nlohmann::json::array()}, {"has_more", false}, {"next_cursor", nullptr}};
}

} // namespace orvat::test
