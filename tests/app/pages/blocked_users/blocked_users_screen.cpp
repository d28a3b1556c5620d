#include "blocked_users_screen.h"

#include "app/components/common/bars/orvat_app_bar_text_action.h"
#include "app/pages/blocked_users/add_blocked_user_page.h"
#include "app/pages/blocked_users/blocked_users_page.h"
#include "app/services/im/conversations/im_conversations_providers.h"
#include "framework/async/spawn.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace orvat::test {

namespace {

// A free coroutine that takes the pointer by value, so the pointer lives in the coroutine's own
// frame and not in the lambda that calls it. The counter must outlive the screen's container.
QCoro::Task<FriendRelationshipSyncResult> countedSync(int *count)
{
    ++*count;
    co_return FriendRelationshipSyncResult{true};
}

} // namespace

BlockedUsersScreen::BlockedUsersScreen(std::function<void(BlockedUsersScreen &)> prepare,
                                       std::vector<Override> overrides, QSize size)
{
    // Answered before the window is built, so that the counters find a reply however early they
    // are read.
    server.on("GET", QStringLiteral("/api/v1/message-center/summary"),
              FakeReply::envelope({{"system_message_unread_count", 0},
                                   {"announcement_unread_count", 0},
                                   {"incoming_friend_request_count", 0},
                                   {"group_notification_count", 0}}));
    int *syncs = &relationshipSyncs;
    // Added after the overrides of the caller, who therefore need not provide this one.
    overrides.push_back(friendRelationshipSynchronizeProvider.overrideWithValue(
        FriendRelationshipSynchronize([syncs](LocalTermination) { return countedSync(syncs); })));
    build(
        std::move(overrides),
        [](ProviderContainer &) {
            return std::vector<RouteEntry>{
                Route{.path = QStringLiteral("/mine/security"),
                      .builder =
                          [](const RouteState &) {
                              auto *label = new QLabel(QStringLiteral("账号与安全"));
                              label->setObjectName(QStringLiteral("security-under"));
                              return label;
                          }},
            };
        },
        size);
    open(QStringLiteral("/mine/security"), {});
    advance(400ms);
    // Must stay between opening the settings page and the push: the list reads its first page as
    // soon as it opens, and a reply queued later would miss it.
    if (prepare)
        prepare(*this);
    auto *under = window().findChild<QLabel *>(QStringLiteral("security-under"));
    // A constructor cannot await, so the push is spawned and given time to finish below.
    spawn(pushBlockedUsersPage(under), QStringLiteral("test.push"));
    advance(400ms);
}

BlockedUsersPage *BlockedUsersScreen::list() const
{
    return page<BlockedUsersPage>();
}

AddBlockedUserPage *BlockedUsersScreen::add() const
{
    return page<AddBlockedUserPage>();
}

QStringList BlockedUsersScreen::shownIds() const
{
    QStringList ids;
    // Without a page the result is empty, which no expected list of ids equals.
    if (BlockedUsersPage *page = list())
        for (const BlockedUserRow &row : page->rows())
            if (row.kind == BlockedUserRow::Kind::user)
                ids << row.userId;
    return ids;
}

bool BlockedUsersScreen::waitForList()
{
    // A load that failed counts as finished too, so tests must check which part is shown. A page
    // that does not exist yet keeps the wait going.
    return waitFor([this] {
        BlockedUsersPage *page = list();
        return page && !page->state().loading() && !page->state().loadingMore();
    });
}

QPushButton *BlockedUsersScreen::dialogButton(bool accept)
{
    // A dialog already answered is hidden but lives until its deferred delete.
    const QString name =
        accept ? QStringLiteral("mine_confirm_accept") : QStringLiteral("mine_confirm_cancel");
    for (QPushButton *button : window().findChildren<QPushButton *>(name))
        if (button->isVisible())
            return button;
    return nullptr;
}

bool BlockedUsersScreen::answerConfirmation(bool accept)
{
    // The pauses let the dialog open before the lookup and close after the tap.
    advance(300ms);
    QPushButton *button = dialogButton(accept);
    if (!button)
        return false;
    tap(button);
    advance(400ms);
    return true;
}

void BlockedUsersScreen::tap(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

bool BlockedUsersScreen::openAdd()
{
    BlockedUsersPage *page = list();
    if (!page)
        return false;
    tap(page->addAction());
    advance(400ms);
    return add() != nullptr;
}

nlohmann::json blockedPage(nlohmann::json items, std::optional<std::string> next, bool hasMore)
{
    // The cursor and has_more are set independently, so a test can build a page that contradicts
    // itself. Without a cursor the field is sent as null and not left out.
    return {{"items", std::move(items)},
            {"next_cursor", next ? nlohmann::json(*next) : nlohmann::json()},
            {"has_more", hasMore}};
}

nlohmann::json blockedJson(const std::string &id, const std::string &nickname)
{
    return {{"blocked_user_id", id}, {"nickname", nickname}, {"version", 1}};
}

nlohmann::json candidateJson(qint64 id, const std::string &nickname, bool isFriend)
{
    // Here the id is a number, unlike the string in blockedJson. Id 7 of a stranger gives the
    // handle "sv7" and the state "none".
    return {{"id", id},
            {"nickname", nickname},
            {"sorv_handle", "sv" + std::to_string(id)},
            {"is_friend", isFriend},
            {"relationship_state", isFriend ? "friend" : "none"}};
}

nlohmann::json candidatePage(nlohmann::json items)
{
    return {{"items", std::move(items)}, {"has_more", false}, {"next_cursor", nullptr}};
}

} // namespace orvat::test
