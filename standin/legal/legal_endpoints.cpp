/*
 * Serves the legal side of the service: recording consents, listing them, offering remote updates
 * and handing out the document pages. The handlers read and check the request, pass the work to
 * the stores in `m.world` and shape the JSON or HTML reply. Both consent routes end in the same
 * history, which the history route reads back page by page. Bad input leaves a handler as a thrown
 * `ApiError`, before anything is recorded.
 */
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "legal/consent_proof.h"
#include "account/user_json.h"
#include "http/query_values.h"

#include <QRegularExpression>

namespace orvat::standin {

namespace {
QByteArray htmlType()
{
    return QByteArrayLiteral("text/html; charset=utf-8");
}

bool isPlatform(const QString &platform)
{
    static const QStringList platforms = {QStringLiteral("android"), QStringLiteral("ios"),
                                          QStringLiteral("web"), QStringLiteral("macos"),
                                          QStringLiteral("windows")};
    return platforms.contains(platform);
}

// The reply echoes the event id and does not tell a new record from a repeated one.
OrderedJson acceptedReply(const QString &eventId)
{
    OrderedJson data = OrderedJson::object();
    data["accepted"] = true;
    data["event_id"] = toStdString(eventId);
    return data;
}

class LegalRoutes
{
public:
    explicit LegalRoutes(EndpointContext &context)
        : m(context)
    {}

    Reply recordConsent(const RouteContext &route)
    {
        const Json body = jsonObjectBody(route.request);
        // Here the whole body is the proof, whereas the update route expects it in a `legal_proof`
        // member; errors use that name in both cases.
        const ConsentProof proof = readConsentProof(body, QStringLiteral("legal_proof"));
        // The account comes from the session and the purpose is fixed, so the body can choose
        // neither.
        m.world.legalHistory.record(route.auth().userId, proof.eventId, QStringLiteral("bootstrap"),
                                    proof.releaseId, proof.documents, m.now());
        return Reply::data(acceptedReply(proof.eventId));
    }

    Reply recordUpdateConsent(const RouteContext &route)
    {
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        const ConsentProof proof =
            readConsentProof(fields.object("legal_proof"), QStringLiteral("legal_proof"));
        const QString scope = fields.text("scope", 32);
        // The scope becomes the stored purpose, so this check limits what the history can show for
        // update consents.
        if (!isConsentScope(scope))
            throw fields.invalid("scope");
        m.world.legalHistory.record(route.auth().userId, proof.eventId, scope, proof.releaseId,
                                    proof.documents, m.now());
        return Reply::data(acceptedReply(proof.eventId));
    }

    Reply history(const RouteContext &route)
    {
        const auto before = queryId(route.request, QStringLiteral("before"), false);
        // Without `before` this is the newest page; otherwise it holds the records with smaller
        // ids.
        const LegalHistory::Page page = m.world.legalHistory.page(route.auth().userId, before);
        OrderedJson items = OrderedJson::array();
        for (const ConsentRecord &record : page.items) {
            OrderedJson item = OrderedJson::object();
            item["event_id"] = toStdString(record.eventId);
            item["purpose"] = toStdString(record.purpose);
            item["release_id"] = toStdString(record.releaseId);
            item["accepted_at"] = isoUtc(record.acceptedAt);
            item["documents"] = record.documents;
            items.push_back(item);
        }
        OrderedJson data = OrderedJson::object();
        data["items"] = items;
        // The cursor is sent as a string, and an empty one marks the last page. A client passes it
        // back as `before` to go on.
        data["next_cursor"] =
            page.nextBefore ? QString::number(*page.nextBefore).toStdString() : std::string();
        return Reply::data(data);
    }

    Reply updates(const RouteContext &route)
    {
        const auto release = route.request.queryValue(QStringLiteral("client_release_id"));
        const auto platform = route.request.queryValue(QStringLiteral("platform"));
        if (!release || release->isEmpty() || release->size() > 128)
            throw ApiError::invalidParameter(QStringLiteral("查询参数 client_release_id 无效"));
        // The comparison is exact, so "ios" passes and "iOS" is refused.
        if (!platform || !isPlatform(*platform))
            throw ApiError::invalidParameter(QStringLiteral("查询参数 platform 无效"));
        OrderedJson list = OrderedJson::array();
        for (const OrderedJson &update : m.world.legalUpdates.forRelease(*release, *platform))
            list.push_back(update);
        OrderedJson data = OrderedJson::object();
        data["updates"] = list;
        return Reply::data(data);
    }

    Reply releasedDocument(const RouteContext &route)
    {
        static const QRegularExpression file(QStringLiteral("^([A-Za-z0-9_-]{1,80})\\.html$"));
        const auto match = file.match(route.params.value(0));
        // The pattern captures the revision without its suffix: "abc_1.html" asks for "abc_1". A
        // name of another shape skips the lookup and ends in the same 404 as an unknown revision.
        const auto html =
            match.hasMatch() ? m.world.legalDocuments.release(match.captured(1)) : std::nullopt;
        if (!html)
            throw ApiError::notFound(QStringLiteral("协议文件不存在"));
        return Reply::bytes(*html, htmlType());
    }

    Reply termination(const RouteContext &)
    {
        // If the resource cannot be read, the reply carries an empty body, not a 404.
        return Reply::bytes(m.world.legalDocuments.termination(), htmlType());
    }

private:
    // Held by reference, so the context must outlive the handlers registered with the router.
    EndpointContext &m;
};
} // namespace

void addLegalRoutes(Router &router, EndpointContext &context)
{
    // Each handler captures the shared pointer by value, which keeps the routes object alive after
    // this function returns.
    auto routes = std::make_shared<LegalRoutes>(context);
    router.add("POST", QStringLiteral("/api/v2/me/legal-consents"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->recordConsent(r); });
    router.add("GET", QStringLiteral("/api/v2/me/legal-consents"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->history(r); });
    router.add("POST", QStringLiteral("/api/v2/me/legal-update-consents"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->recordUpdateConsent(r); });
    router.add("GET", QStringLiteral("/api/v2/legal-updates"), Access::Public,
               [routes](const RouteContext &r) { return routes->updates(r); });
    router.add("GET", QStringLiteral("/legal/releases/{file}"), Access::Public,
               [routes](const RouteContext &r) { return routes->releasedDocument(r); });
    router.add("GET", QStringLiteral("/legal/termination.html"), Access::Public,
               [routes](const RouteContext &r) { return routes->termination(r); });
}

} // namespace orvat::standin
