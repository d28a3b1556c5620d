/*
 * Collects the override lists of the separate wirings into one vector for the application's
 * container. The network list is the base, the others are appended in the order written, and the
 * comments-sheet opener comes last as a single override.
 */
#include "app_wiring.h"

#include "account_state_wiring.h"
#include "app/pages/post_detail/post_comments_sheet.h"
#include "appearance_wiring.h"
#include "chat_wiring.h"
#include "conversation_list_wiring.h"
#include "feedback_wiring.h"
#include "host_window.h"
#include "message_tab_wiring.h"
#include "messages_chats_wiring.h"
#include "network_wiring.h"
#include "share_wiring.h"

namespace orvat {

std::vector<Override> appWiring()
{
    std::vector<Override> wiring = networkWiring();
    // The loop keeps the returned temporary vector alive until it ends, so its elements can be
    // moved out; the loops below work the same way.
    for (Override &part : accountStateWiring())
        wiring.push_back(std::move(part));
    for (Override &part : chatWiring())
        wiring.push_back(std::move(part));
    for (Override &part : hostWindowWiring())
        wiring.push_back(std::move(part));
    for (Override &part : feedbackWiring())
        wiring.push_back(std::move(part));
    for (Override &part : conversationListWiring())
        wiring.push_back(std::move(part));
    for (Override &part : messageTabWiring())
        wiring.push_back(std::move(part));
    for (Override &part : messagesChatsWiring())
        wiring.push_back(std::move(part));
    for (Override &part : shareWiring())
        wiring.push_back(std::move(part));
    for (Override &part : appearanceWiring())
        wiring.push_back(std::move(part));
    wiring.push_back(postCommentsSheetOpenerProvider.overrideWith(&postCommentsSheetOpener));
    return wiring;
}

} // namespace orvat
