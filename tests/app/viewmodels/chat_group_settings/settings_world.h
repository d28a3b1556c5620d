#pragma once

#include "app/viewmodels/chat_group_settings/chat_group_settings_state.h"
#include "tests/app/viewmodels/conversation/conversation_page_world.h"
#include "tests/app/viewmodels/conversation/preference_sync_journal.h"
#include "tests/app/viewmodels/conversation/stored_preference_write.h"

#include <QList>
#include <QStringList>
#include <memory>

namespace orvat::test {

inline nlohmann::json settingsMember(qint64 userId, const char *role,
                                     nlohmann::json changes = nlohmann::json::object())
{
    nlohmann::json m = {{"user_id", userId}, {"nickname", "成员" + std::to_string(userId)},
                        {"role", role},      {"status", "active"},
                        {"version", 1},      {"im_user_id", "u" + std::to_string(userId)}};
    m.update(changes);
    return m;
}

// A loaded group settings page's world: the conversation page's (virtual
// clock, loopback REST service, fake IM client signed in as user 42), with
// group 7 (IM id "@TGS#g1") served from what the test keeps here: the
// detail, the members by role and the viewer's preference, which writes
// check against its version. The page's questions are answered from
// `answers` (no when it runs out) and noted in `questions`; its toasts go to
// `toasts` as "kind:text".
class SettingsWorld : public ConversationPageWorld
{
public:
    static constexpr qint64 kGroupId = 7;
    static inline const QString kImGroupId = QStringLiteral("@TGS#g1");
    static inline const QString kDetailPath = QStringLiteral("/api/v1/chat-groups/7");
    static inline const QString kMembersPath = QStringLiteral("/api/v1/chat-groups/7/members");
    static inline const QString kPreferencePath =
        QStringLiteral("/api/v1/me/chat_groups/7/conversation_preferences");
    static inline const QString kPendingChangePath =
        QStringLiteral("/api/v1/chat-groups/7/management-changes/pending");

    std::shared_ptr<PreferenceSyncJournal> sync = std::make_shared<PreferenceSyncJournal>();
    // What the service answers, changed freely between reads.
    nlohmann::json detail;
    QList<nlohmann::json> owners{settingsMember(1, "owner")};
    QList<nlohmann::json> admins{settingsMember(2, "admin")};
    QList<nlohmann::json> plainMembers{settingsMember(42, "member"), settingsMember(3, "member")};
    nlohmann::json preference = {{"mute_notifications", false},
                                 {"pinned", false},
                                 {"conversation_remark", nullptr},
                                 {"version", 1}};

    QList<bool> answers;
    QList<ChatGroupSettingsQuestion> questions;
    QStringList toasts;
    std::unique_ptr<ChatGroupSettingsState> state;

    SettingsWorld()
    {
        preferenceSync = sync;
        detail = detailAs("member");
        server.on("GET", kDetailPath,
                  [this](const RecordedRequest &) { return FakeReply::envelope(detail); });
        server.on("GET", kMembersPath, [this](const RecordedRequest &request) {
            const QString role = request.query.queryItemValue(QStringLiteral("role"));
            QList<nlohmann::json> listed;
            if (role.isEmpty() || role == QLatin1String("owner"))
                listed += owners;
            if (role.isEmpty() || role == QLatin1String("admin"))
                listed += admins;
            if (role.isEmpty() || role == QLatin1String("member"))
                listed += plainMembers;
            nlohmann::json items = nlohmann::json::array();
            for (const nlohmann::json &m : listed)
                items.push_back(m);
            return FakeReply::envelope(
                {{"items", items}, {"has_more", false}, {"next_cursor", nullptr}});
        });
        server.on("GET", kPreferencePath,
                  [this](const RecordedRequest &) { return FakeReply::envelope(preference); });
        server.on("PUT", kPreferencePath, [this](const RecordedRequest &request) {
            return writeStoredPreference(preference, request);
        });
        server.on("GET", kPendingChangePath, FakeReply::envelope({{"status", "idle"}}));
    }
    ~SettingsWorld()
    {
        state.reset();
        // The base world tears the app down after this world's lists are gone
        // and may still be asked: the answers stop reading them.
        const FakeReply gone = FakeReply::raw(503);
        server.on("GET", kDetailPath, gone);
        server.on("GET", kMembersPath, gone);
        server.on("GET", kPreferencePath, gone);
        server.on("PUT", kPreferencePath, gone);
    }

    // The detail of group 7 as the viewer of `role` reads it; `changes` go
    // over the top level.
    static nlohmann::json detailAs(const char *role,
                                   nlohmann::json changes = nlohmann::json::object())
    {
        nlohmann::json d = {{"id", kGroupId},
                            {"name", "读书会"},
                            {"status", "active"},
                            {"member_count", 4},
                            {"join_policy", "open"},
                            {"pinned_notice", ""},
                            {"provider_group_id", kImGroupId.toStdString()},
                            {"can_enter_chat", true},
                            {"avatar_url", ""},
                            {"version", 5},
                            {"group_code", "100200"},
                            {"group_handle", nullptr},
                            {"search_by_code_enabled", false},
                            {"read_receipts_enabled", true},
                            {"membership", {{"status", "active"}, {"role", role}}}};
        if (std::string(role) == "owner")
            d["dissolution"] = {{"confirmation_token", "dissolve-7"}};
        d.update(changes);
        return d;
    }

    // Makes the page's state for the viewer of `role` (who is user 42 in
    // the member lists) and waits for its first load.
    ChatGroupSettingsState &open(const char *role = "member")
    {
        seatViewer(role);
        return openAsServed();
    }
    // The service's detail and member lists as the viewer of `role` (user
    // 42) reads them.
    void seatViewer(const char *role)
    {
        detail = detailAs(role);
        placeViewer(role);
    }
    // Makes the state over whatever the service holds now.
    ChatGroupSettingsState &openAsServed()
    {
        state = std::make_unique<ChatGroupSettingsState>(container(), kGroupId);
        QObject::connect(state.get(), &ChatGroupSettingsState::toast, state.get(),
                         [this](const QString &text, ChatGroupSettingsToastKind kind) {
                             toasts.append(kindName(kind) + QLatin1Char(':') + text);
                         });
        state->setAsk([this](ChatGroupSettingsQuestion question) {
            return answer(this, std::move(question));
        });
        state->start();
        settle();
        return *state;
    }
    // Runs the event loop until no load and no guarded action runs.
    bool settle()
    {
        return waitUntil([this] {
            drainEvents();
            return state && !state->loading() && !state->busy();
        });
    }
    void runReload()
    {
        runTask(state->reload());
        drainEvents();
    }

    // Quits and starts the app again on the same device (and loopback
    // service); the next open() makes a new state.
    void reopenApp()
    {
        state.reset();
        toasts.clear();
        questions.clear();
        restart();
    }

    void signOut() { container().read(sessionStoreProvider.notifier()).clear(); }

    static QString kindName(ChatGroupSettingsToastKind kind)
    {
        switch (kind) {
        case ChatGroupSettingsToastKind::success:
            return QStringLiteral("success");
        case ChatGroupSettingsToastKind::error:
            return QStringLiteral("error");
        case ChatGroupSettingsToastKind::info:
            break;
        }
        return QStringLiteral("info");
    }

private:
    // User 42 takes the given role in the lists.
    void placeViewer(const char *role)
    {
        const auto drop = [](QList<nlohmann::json> &list) {
            list.removeIf([](const nlohmann::json &m) { return m["user_id"] == 42; });
        };
        drop(owners);
        drop(admins);
        drop(plainMembers);
        const std::string r(role);
        if (r == "owner") {
            owners = {settingsMember(42, "owner")};
            plainMembers.prepend(settingsMember(1, "member"));
        } else if (r == "admin") {
            admins.prepend(settingsMember(42, "admin"));
        } else {
            plainMembers.prepend(settingsMember(42, "member"));
        }
    }

    static QCoro::Task<bool> answer(SettingsWorld *self, ChatGroupSettingsQuestion question)
    {
        self->questions.append(question);
        co_return self->answers.isEmpty() ? false : self->answers.takeFirst();
    }
};

} // namespace orvat::test
