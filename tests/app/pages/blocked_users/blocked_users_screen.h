#pragma once

#include "tests/app/pages/support/routed_page_screen.h"

#include <QPointer>
#include <nlohmann/json.hpp>

class QPushButton;

namespace orvat {
class AddBlockedUserPage;
class BlockedUsersPage;
} // namespace orvat

namespace orvat::test {

inline const QString kBlockedUsersPath = QStringLiteral("/api/v1/me/blocked_users");
inline const QString kCandidatesPath = QStringLiteral("/api/v1/friend_candidates");

// The block list pushed over a settings page in a routed window, the
// message centre's counters answered and the relationship synchronisation
// counted. `prepare` runs before the list opens (to queue its first page).
class BlockedUsersScreen : public RoutedPageScreen
{
public:
    explicit BlockedUsersScreen(std::function<void(BlockedUsersScreen &)> prepare = {},
                                std::vector<Override> overrides = {}, QSize size = {420, 760});

    int relationshipSyncs = 0;

    BlockedUsersPage *list() const;
    AddBlockedUserPage *add() const;
    // The users the list shows, by id, top to bottom.
    QStringList shownIds() const;
    // Runs until the list has loaded (neither loading nor loading more).
    bool waitForList();
    // Answers the confirmation on screen: "确认…" when `accept`, else "取消".
    bool answerConfirmation(bool accept);
    // The answer of the dialog on screen, null when none shows.
    QPushButton *dialogButton(bool accept);
    void tap(QWidget *widget);
    // Opens the add page from the list and waits for it.
    bool openAdd();
};

// A page of the block list as the service sends it.
nlohmann::json blockedPage(nlohmann::json items, std::optional<std::string> next = std::nullopt,
                           bool hasMore = false);
nlohmann::json blockedJson(const std::string &id, const std::string &nickname);
nlohmann::json candidateJson(qint64 id, const std::string &nickname, bool isFriend);
nlohmann::json candidatePage(nlohmann::json items);

} // namespace orvat::test
