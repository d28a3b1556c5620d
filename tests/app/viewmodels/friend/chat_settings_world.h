#pragma once

#include "tests/app/viewmodels/conversation/conversation_page_world.h"
#include "tests/app/viewmodels/conversation/preference_sync_journal.h"
#include "tests/app/viewmodels/conversation/stored_preference_write.h"

#include <QStringList>

namespace orvat::test {

inline nlohmann::json preferenceJson(qint64 version, bool mute = false, bool pinned = false,
                                     std::optional<QString> remark = std::nullopt)
{
    return {
        {"friend_user_id", 9},
        {"mute_notifications", mute},
        {"pinned", pinned},
        {"conversation_remark", remark ? nlohmann::json(remark->toStdString()) : nlohmann::json()},
        {"version", version}};
}

// A chat settings world: the conversation page's (virtual clock, loopback
// REST service, fake IM client) with the friend 9, IM user "peer", and a
// recording preference synchroniser.
class ChatSettingsWorld : public ConversationPageWorld
{
public:
    static inline const QString kPreferencePath =
        QStringLiteral("/api/v1/me/friends/9/conversation_preferences");

    std::shared_ptr<PreferenceSyncJournal> sync = std::make_shared<PreferenceSyncJournal>();

    ChatSettingsWorld() { preferenceSync = sync; }
    ~ChatSettingsWorld()
    {
        // The base world tears the app down after the stored preference is
        // gone and may still be asked: the answers stop reading it.
        server.on("GET", kPreferencePath, FakeReply::raw(503));
        server.on("PUT", kPreferencePath, FakeReply::raw(503));
    }

    // The service keeps one preference: reads answer it, writes check the
    // version in "If-Match" (40904 when stale) and change what they send.
    void serveStoredPreference(nlohmann::json stored)
    {
        m_stored = std::move(stored);
        server.on("GET", kPreferencePath,
                  [this](const RecordedRequest &) { return FakeReply::envelope(m_stored); });
        server.on("PUT", kPreferencePath, [this](const RecordedRequest &request) {
            return writeStoredPreference(m_stored, request);
        });
    }
    nlohmann::json &stored() { return m_stored; }

    void signOut() { container().read(sessionStoreProvider.notifier()).clear(); }

private:
    nlohmann::json m_stored;
};

} // namespace orvat::test
