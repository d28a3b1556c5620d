/*
 * Runs one companion write from key check to reply, and acts out an arranged fault on the way. A
 * known key is answered first; otherwise the account is checked, the fault is taken, and the act
 * runs in a transaction. Drop and Hold let the write happen and alter only the delivery of its
 * reply, while Unavailable stops it before the body is read.
 */
#include "companion_write.h"

#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "http/idempotent_request.h"
#include "social/social_errors.h"
#include "companion/companion_machine.h"
#include "world/database.h"

#include <chrono>

namespace orvat::standin {

namespace {

// Long enough for the network stack's own resend, short against a person's retry.
constexpr qint64 kLostAnswerMillis = 1000;

} // namespace

Reply companionWrite(EndpointContext &m, const RouteContext &route, const CompanionAct &act,
                     const CompanionAdmit &admit)
{
    IdempotentRequest idempotent(m.world, route);
    const qint64 userId = route.auth().userId;
    const QString key = QString::fromLatin1(
        route.request.header("idempotency-key").value_or(QByteArray()).trimmed());
    CompanionMarket market(m.world.db());
    if (auto replay = idempotent.replay()) {
        // A resend arriving while the answer still counts as lost is dropped too, so the client
        // cannot get it early.
        replay->dropConnection = market.isAnswerLost(userId, key, m.now());
        return *replay;
    }
    const UserRecord user = m.currentUser(route);
    if (!user.companionEnabled)
        throw forbidden(QStringLiteral("陪同服务暂不可用"));
    if (admit)
        admit(user);
    const auto fault = market.takeWriteFault(user.id);
    if (fault && fault->kind == CompanionWriteFault::Kind::Unavailable)
        throw companionUnavailable();
    Reply reply;
    try {
        const Json body = jsonObjectBody(route.request);
        Database::Transaction transaction(m.world.db());
        reply = idempotent.answer(act(user.id, body), m.now());
        // Set before the commit and only when the act succeeded. A drop at 5000 passes 6000 as the
        // end.
        if (fault && fault->kind == CompanionWriteFault::Kind::Drop)
            market.loseAnswer(user.id, key, m.now() + kLostAnswerMillis);
        transaction.commit();
    } catch (const ApiError &error) {
        if (!fault)
            throw;
        // Turned into a reply so that the drop or hold below also applies to a refused write.
        reply = Reply::failure(error);
    }
    if (fault && fault->kind == CompanionWriteFault::Kind::Drop)
        reply.dropConnection = true;
    if (fault && fault->kind == CompanionWriteFault::Kind::Hold)
        reply.holdFor = std::chrono::milliseconds(fault->holdMillis);
    return reply;
}

} // namespace orvat::standin
