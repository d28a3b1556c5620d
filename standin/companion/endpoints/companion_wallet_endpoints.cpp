/*
 * Serves the invitation side of the wallet, coupon cancellation and the public invitation page.
 * The list routes build a short-lived CompanionWallet and let companionPage cut its rows into
 * pages. The POST routes go through one frame that checks the key, finds the user, parses the body
 * and runs a small function inside a transaction. Field checks sit in the helper functions, so a
 * bad value throws before the wallet or coupon is changed. The invitation page stands apart: it
 * needs no account and reads no stored data.
 */
#include "companion_wallet_endpoints.h"

#include "companion_page.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "http/query_values.h"
#include "http/idempotent_request.h"
#include "companion/companion_benefits.h"
#include "companion/companion_machine.h"
#include "companion/companion_mall.h"
#include "companion/companion_wallet.h"
#include "world/database.h"

#include <QDateTime>
#include <QUrlQuery>
#include <functional>

namespace orvat::standin {

namespace {

// Page size passed to companionPage by all three list routes.
constexpr int kPage = 20;

using Write = std::function<OrderedJson(CompanionWallet &, qint64 userId, const Json &body)>;

// A write: its key is required and remembered with the answer.
Reply write(EndpointContext &m, const RouteContext &route, const Write &act)
{
    // A repeat that replay() answers returns before the user is loaded and the body parsed, so the
    // act does not run a second time.
    IdempotentRequest idempotent(m.world, route);
    if (auto replay = idempotent.replay())
        return *replay;
    const UserRecord user = m.currentUser(route);
    const Json body = jsonObjectBody(route.request);
    Database::Transaction transaction(m.world.db());
    CompanionWallet wallet(m.world.db());
    // The act is evaluated before answer() is entered, so a throwing act leaves no answer from
    // this attempt. Both come before the commit, which ties the changes and whatever answer()
    // stores in this database together.
    Reply reply = idempotent.answer(act(wallet, user.id, body), m.now());
    transaction.commit();
    return reply;
}

// The fixed reply of the writes that have no record to show.
OrderedJson done()
{
    OrderedJson data = OrderedJson::object();
    data["accepted"] = true;
    return data;
}

OrderedJson bindInvitation(const EndpointContext &m, CompanionWallet &wallet, qint64 userId,
                           const Json &body)
{
    const Fields fields(body);
    const QString code = fields.text("code", 64);
    const QString installation = fields.text("installation_id", uuidPattern());
    // Text that is not an ISO date gives an invalid QDateTime rather than an exception, hence the
    // check below. A valid one is passed on as epoch milliseconds: 1970-01-01T00:00:01.500Z
    // becomes 1500. Text without an offset is read as local time.
    const QDateTime firstOpen =
        QDateTime::fromString(fields.text("first_open_at", 64), Qt::ISODateWithMs);
    if (!firstOpen.isValid())
        throw fields.invalid("first_open_at");
    wallet.bind(userId, code, installation, firstOpen.toMSecsSinceEpoch(), m.now());
    return done();
}

OrderedJson fileAppeal(const EndpointContext &m, CompanionWallet &wallet, qint64 userId,
                       const Json &body)
{
    const Fields fields(body);
    const QString type = fields.text("resource_type", 32);
    const QString id = fields.text("resource_id", 128);
    const QString reason = fields.text("reason", 1000);
    // The trim serves only this test for a blank reason; the appeal receives the text with its
    // outer spaces.
    if (reason.trimmed().isEmpty())
        throw fields.invalid("reason");
    wallet.appeal(userId, type, id, reason, m.now());
    return done();
}

// Gives an unused, unexpired coupon back; the version must be the one shown.
OrderedJson cancelRedemption(const EndpointContext &m, qint64 userId, const QString &couponId,
                             const Json &body)
{
    // Only a JSON integer is accepted, so a missing version or one sent as text is refused before
    // the coupon is looked up.
    const auto version = body.find("expected_version");
    if (version == body.end() || !version->is_number_integer())
        throw Fields(body).invalid("expected_version");
    // Works on the same database as the transaction opened by write(), so the cancelled status and
    // the points given back are committed together, although the wallet passed to the act is not
    // used.
    CompanionBenefits benefits(m.world.db());
    const auto coupon = benefits.coupon(userId, couponId);
    if (!coupon)
        throw ApiError::notFound(QStringLiteral("服务券不存在"));
    // Checked before the status: a client holding version 3 of a coupon now at version 4 is told
    // that its copy is stale, even if the coupon has also been used or has expired.
    if (coupon->version != version->get<qint64>())
        throw companionStale();
    // The expiry moment itself counts as expired: with expiresAt 1000, a request at 999 passes and
    // one at 1000 is refused. A coupon without expiresAt is judged by its status alone.
    if (coupon->status != QLatin1String("available") ||
        (coupon->expiresAt && *coupon->expiresAt <= m.now()))
        throw ApiError(409, 40924, QStringLiteral("仅未使用且未过期的服务券可以撤销"));
    benefits.setCouponStatus(userId, couponId, QStringLiteral("cancelled"));
    // A coupon bought in the mall gives its points back.
    CompanionMall(m.world.db()).refund(userId, couponId, m.now());
    return done();
}

// The public page an invitation link opens: it shows the code to type in
// after installing. The code is shown as text, never as markup.
Reply invitePage(const RouteContext &route)
{
    // Trimming comes before the cut, so outer spaces do not use up the 64 characters. A missing,
    // empty or blank code ends up as the same empty string.
    const QString code =
        route.request.queryValue(QStringLiteral("code")).value_or(QString()).trimmed().left(64);
    // Escaping follows the cut, so an entity is never split; the escaped text may therefore be
    // longer than 64 characters.
    const QString shown =
        code.isEmpty() ? QStringLiteral("链接中没有邀请码") : code.toHtmlEscaped();
    const QString html =
        QStringLiteral("<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                       "<title>Sorvane 邀请</title></head><body><h1>邀请你加入 Sorvane</h1>"
                       "<p>下载并首次打开后，在“邀请有礼”中填写邀请码：</p>"
                       "<p id=\"code\"><strong>%1</strong></p></body></html>")
            .arg(shown);
    return Reply::bytes(html.toUtf8(), "text/html; charset=utf-8");
}

} // namespace

void addCompanionWalletRoutes(Router &router, EndpointContext &context)
{
    // The handlers copy this pointer and use it after this function has returned, so the context
    // must live as long as they do.
    EndpointContext *m = &context;
    router.add("GET", QStringLiteral("/invite.html"), Access::Public, invitePage);
    for (const QString &base :
         {QStringLiteral("/api/v1/companion"), QStringLiteral("/api/v2/companion")}) {
        router.add("GET", base + QStringLiteral("/invitation-campaigns"), Access::SignedIn,
                   [m](const RouteContext &r) {
                       return companionPage(*m, r, QStringLiteral("campaigns"), kPage,
                                            CompanionWallet(m->world.db()).campaigns(m->now()));
                   });
        router.add("GET", base + QStringLiteral("/invitations"), Access::SignedIn,
                   [m](const RouteContext &r) {
                       return companionPage(
                           *m, r, QStringLiteral("invitations"), kPage,
                           CompanionWallet(m->world.db()).invitations(m->currentUser(r).id));
                   });
        router.add("GET", base + QStringLiteral("/benefits/appeals"), Access::SignedIn,
                   [m](const RouteContext &r) {
                       return companionPage(
                           *m, r, QStringLiteral("appeals"), kPage,
                           CompanionWallet(m->world.db()).appeals(m->currentUser(r).id));
                   });
        router.add("POST", base + QStringLiteral("/invitation-codes"), Access::SignedIn,
                   [m](const RouteContext &r) {
                       return write(
                           *m, r, [m](CompanionWallet &wallet, qint64 userId, const Json &body) {
                               const QString campaign = Fields(body).text("campaign_id", 128);
                               return wallet.createCode(userId, campaign, m->now());
                           });
                   });
        router.add("POST", base + QStringLiteral("/invitations/bind"), Access::SignedIn,
                   [m](const RouteContext &r) {
                       return write(*m, r,
                                    [m](CompanionWallet &wallet, qint64 userId, const Json &body) {
                                        return bindInvitation(*m, wallet, userId, body);
                                    });
                   });
        router.add("POST", base + QStringLiteral("/coupons/{id}/redemption-cancellations"),
                   Access::SignedIn, [m](const RouteContext &r) {
                       // Coupon ids stay text here and are not converted to a number.
                       const QString id = r.params.value(0);
                       return write(*m, r,
                                    [m, id](CompanionWallet &, qint64 userId, const Json &body) {
                                        return cancelRedemption(*m, userId, id, body);
                                    });
                   });
        router.add("POST", base + QStringLiteral("/benefits/appeals"), Access::SignedIn,
                   [m](const RouteContext &r) {
                       return write(*m, r,
                                    [m](CompanionWallet &wallet, qint64 userId, const Json &body) {
                                        return fileAppeal(*m, wallet, userId, body);
                                    });
                   });
    }
}

} // namespace orvat::standin
