#pragma once

#include "content/activities.h"
#include "account/password_setups.h"
#include "account/session_tokens.h"
#include "account/sms_codes.h"
#include "im/c2c_guards.h"
#include "content/content_world.h"
#include "im/conversation_preferences.h"
#include "creator/creator_tools.h"
#include "database.h"
#include "report/feedback_tickets.h"
#include "social/friendships.h"
#include "im/im_account_states.h"
#include "account/interest_catalog.h"
#include "legal/legal_documents.h"
#include "legal/legal_history.h"
#include "legal/legal_updates.h"
#include "media/media_store.h"
#include "share/shares.h"
#include "social/social_events.h"
#include "social/social_world.h"
#include "standin_config.h"
#include "account/user_store.h"
#include "im/web_pages.h"

#include <memory>

namespace orvat::standin {

// The stand-in's world: one SQLite file in the data folder and the stores
// over it. A missing or reset world starts from the demo seed.
class World
{
public:
    // Opens <dataDir>/standin.sqlite (deleting it first with config.reset).
    // Throws StoreError when the folder or file cannot be used.
    World(const StandinConfig &config, Clock &clock);

    static QString databasePath(const QString &dataDir);

    Database &db() { return *m_db; }

private:
    std::unique_ptr<Database> m_db;

public:
    UserStore users;
    InterestCatalog interests;
    SessionTokens tokens;
    SmsCodes sms;
    PasswordSetups passwordSetups;
    MediaStore media;
    LegalHistory legalHistory;
    LegalUpdates legalUpdates;
    LegalDocuments legalDocuments;
    SocialEvents socialEvents;
    C2cGuards c2cGuards;
    ConversationPreferences conversationPreferences;
    Friendships friendships;
    Shares shares;
    WebPages webPages;
    FeedbackTickets feedback;
    SocialWorld social;
    ContentWorld content;
    Activities activities;
    CreatorTools creatorTools;
    // Not stored: what the control sets lasts until the stand-in stops.
    ImAccountStates imAccountStates;
};

} // namespace orvat::standin
