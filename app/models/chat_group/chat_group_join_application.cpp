/*
 * Decodes one request to join a group; nickname, status and request source pass their own defaults
 * as fallbacks, while the application message has none.
 */
#include "chat_group_join_application.h"

#include "chat_group_json_readers.h"

namespace orvat {

ChatGroupJoinApplication ChatGroupJoinApplication::fromJson(const Json &object)
{
    using namespace groupjson;
    ChatGroupJoinApplication a;
    a.id = integer(at(object, "id"));
    a.userId = integer(at(object, "user_id"));
    a.nickname = text(at(object, "nickname"), a.nickname);
    a.applicationMessage = text(at(object, "application_message"));
    a.status = text(at(object, "status"), a.status);
    a.requestSource = text(at(object, "request_source"), a.requestSource);
    return a;
}

} // namespace orvat
