/*
 * Turns the status number of a presence reply into an enum value, gives each value a fixed name,
 * and builds the error text for a failed call.
 */
#include "im_user_presence.h"

namespace orvat {

ImUserPresence imUserPresenceFromStatusType(std::optional<qint64> statusType)
{
    // An absent status is read as 0, which no case lists, so it ends as unknown just as 7 would.
    switch (statusType.value_or(0)) {
    case 1:
        return ImUserPresence::online;
    case 2:
        return ImUserPresence::offline;
    case 3:
        return ImUserPresence::unloggedIn;
    default:
        return ImUserPresence::unknown;
    }
}

QString imUserPresenceName(ImUserPresence presence)
{
    switch (presence) {
    case ImUserPresence::online:
        return QStringLiteral("online");
    case ImUserPresence::offline:
        return QStringLiteral("offline");
    case ImUserPresence::unloggedIn:
        return QStringLiteral("unloggedIn");
    case ImUserPresence::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

ImPresenceException::ImPresenceException(int code)
    : m_code(code)
    , m_what(QStringLiteral("IM presence failed (code=%1)").arg(code).toUtf8())
{}

} // namespace orvat
