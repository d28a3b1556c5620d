/*
 * Decodes the answer to creating an invite code and decides whether the code can be shown, working
 * out the delivery state when the answer leaves it out.
 */
#include "chat_group_invite_code.h"

#include "chat_group_json_readers.h"

namespace orvat {

ChatGroupInviteCode ChatGroupInviteCode::fromJson(const Json &object)
{
    using namespace groupjson;
    ChatGroupInviteCode c;
    c.inviteCode = text(at(object, "invite_code"));
    c.expiresAt = timestamp(at(object, "expires_at"));
    // Trimming serves only this test; the code itself is kept as received.
    const bool hasCode = !c.inviteCode.trimmed().isEmpty();
    c.codeDelivery = text(at(object, "code_delivery"),
                          hasCode ? QStringLiteral("initial") : QStringLiteral("not_recoverable"));
    return c;
}

// The text is tested as well, since an answer may say "initial" and still carry no code.
bool ChatGroupInviteCode::canDisplay() const
{
    return codeDelivery == QStringLiteral("initial") && !inviteCode.isEmpty();
}

} // namespace orvat
