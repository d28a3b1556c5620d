/*
 * Turns moderation calls into REST requests and decodes their replies into cases, pages or flags.
 * The repository's methods build a path and arguments, then hand them to the client together with
 * one of the decoders here. The two posting calls and the post lookup run in free coroutines that
 * own their arguments, so they do not depend on the repository staying alive. Paths under
 * /communities go through contentPolicyEndpoint, while paths under /me are passed as they are.
 */
#include "community_moderation_repository.h"

#include "app/api/client/content_policy_endpoint.h"
#include "app/api/client/network_client.h"
#include "app/api/client/network_client_provider.h"
#include "app/core/json/api_decoders.h"
#include "framework/json/json.h"

namespace orvat {

namespace {

// Only the front item is looked at. Data of another shape or an empty `items` gives nothing; an
// exception from decoding the item itself is left to lookUp() to catch.
std::optional<ModerationCase> firstCase(const Json &data)
{
    if (!data.is_object())
        return std::nullopt;
    const auto items = data.find("items");
    if (items == data.end() || !items->is_array() || items->empty() || !items->front().is_object())
        return std::nullopt;
    return ModerationCase::fromJson(items->front());
}

ModerationCase decodeCase(const Json &data)
{
    return ModerationCase::fromJson(ApiDecoders::object(data));
}

CursorPage<ModerationCase> decodeCases(const Json &data)
{
    return CursorPage<ModerationCase>::fromJson(data, &ModerationCase::fromJson);
}

// The object check is the whole point, since it fails the call on any other reply. The returned
// true only gives the client a value, which sendHold() discards.
bool decodeHold(const Json &data)
{
    ApiDecoders::object(data);
    return true;
}

// One capability flag, read leniently: anything but true is false.
bool flag(const Json &data, const char *key)
{
    // The leniency covers the flag alone: `"enabled": "true"` reads false, but data that is no
    // object still fails here.
    const Json &object = ApiDecoders::object(data);
    const auto value = object.find(key);
    return value != object.end() && value->is_boolean() && value->get<bool>();
}

// The key stays in the body either way: no note is sent as JSON null, while an empty note stays an
// empty string.
OrderedJson noteOrNull(const std::optional<QString> &note)
{
    return note ? OrderedJson(toStdString(*note)) : OrderedJson(nullptr);
}

// Base for the list, a single case and its submissions; for community 7 and case 12 the callers
// extend it to /communities/7/report-tasks/12/submissions.
QString tasksPath(qint64 communityId)
{
    return QStringLiteral("/communities/%1/report-tasks").arg(communityId);
}

// Parameters are taken by value because the coroutine may resume after its caller's variables are
// gone; references would dangle.
QCoro::Task<> sendHold(std::shared_ptr<NetworkClient> client, qint64 communityId,
                       QString targetType, qint64 targetId, QString idempotencyKey,
                       QString reasonCode, std::optional<QString> reasonNote)
{
    OrderedJson body = OrderedJson::object();
    body["target_type"] = toStdString(targetType);
    body["target_id"] = targetId;
    body["reason_code"] = toStdString(reasonCode);
    body["reason_note"] = noteOrNull(reasonNote);
    RequestArgs args;
    args.data = std::move(body);
    // The key is the caller's and is passed on unchanged. Making one here would give a retry of
    // the same hold a new key.
    args.options.headers.set("Idempotency-Key", idempotencyKey.toUtf8());
    const QString url = contentPolicyEndpoint(
        *client, QStringLiteral("/communities/%1/content-holds").arg(communityId));
    co_await client->post(url, &decodeHold, std::move(args));
}

// Built like sendHold(), but the reply matters: it must be an object and is decoded as the case
// after the submission. The action is sent without being checked here.
QCoro::Task<ModerationCase> sendSubmission(std::shared_ptr<NetworkClient> client,
                                           qint64 communityId, qint64 caseId, QString action,
                                           QString idempotencyKey, QString reasonCode,
                                           std::optional<QString> reasonNote)
{
    OrderedJson body = OrderedJson::object();
    body["action"] = toStdString(action);
    body["reason_code"] = toStdString(reasonCode);
    body["reason_note"] = noteOrNull(reasonNote);
    RequestArgs args;
    args.data = std::move(body);
    args.options.headers.set("Idempotency-Key", idempotencyKey.toUtf8());
    const QString url = contentPolicyEndpoint(
        *client, tasksPath(communityId) + QStringLiteral("/%1/submissions").arg(caseId));
    co_return co_await client->post(url, &decodeCase, std::move(args));
}

QCoro::Task<std::optional<ModerationCase>> lookUp(std::shared_ptr<NetworkClient> client,
                                                  qint64 postId)
{
    RequestArgs args;
    args.queryParameters = Json::object();
    args.queryParameters["target_type"] = "post";
    args.queryParameters["target_id"] = postId;
    try {
        // Both starting the request and awaiting it stand inside the try, so an exception from
        // either becomes an empty result. Returning the task without awaiting it would let the
        // failure reach the caller.
        auto pending = client->get(QStringLiteral("/me/content-dispositions"), &firstCase,
                                   std::move(args));
        co_return co_await std::move(pending);
    } catch (...) {
        // A failed lookup shows nothing rather than an error.
        co_return std::nullopt;
    }
}

} // namespace

NetworkCommunityModerationRepository::NetworkCommunityModerationRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

// Makes its own request, as canHide() does, although one reply holds both flags; this class keeps
// no answer between calls.
QCoro::Task<bool> NetworkCommunityModerationRepository::enabled()
{
    return m_client->get(QStringLiteral("/me/moderation-capabilities"),
                         [](const Json &data) { return flag(data, "enabled"); });
}

QCoro::Task<bool> NetworkCommunityModerationRepository::canHide()
{
    return m_client->get(QStringLiteral("/me/moderation-capabilities"),
                         [](const Json &data) { return flag(data, "can_hide"); });
}

QCoro::Task<> NetworkCommunityModerationRepository::hold(qint64 communityId, QString targetType,
                                                         qint64 targetId, QString idempotencyKey,
                                                         QString reasonCode,
                                                         std::optional<QString> reasonNote)
{
    return sendHold(m_client, communityId, std::move(targetType), targetId,
                    std::move(idempotencyKey), std::move(reasonCode), std::move(reasonNote));
}

QCoro::Task<CursorPage<ModerationCase>>
NetworkCommunityModerationRepository::tasks(qint64 communityId, QString status,
                                            std::optional<QString> cursor)
{
    RequestArgs args;
    args.queryParameters = Json::object();
    args.queryParameters["status"] = toStdString(status);
    // Only an absent cursor leaves the key out; a given one is sent as it stands, even when empty.
    if (cursor)
        args.queryParameters["cursor"] = toStdString(*cursor);
    return m_client->get(contentPolicyEndpoint(*m_client, tasksPath(communityId)), &decodeCases,
                         std::move(args));
}

QCoro::Task<ModerationCase> NetworkCommunityModerationRepository::task(qint64 communityId,
                                                                       qint64 caseId)
{
    return m_client->get(
        contentPolicyEndpoint(*m_client, tasksPath(communityId) + QStringLiteral("/%1").arg(caseId)),
        &decodeCase);
}

QCoro::Task<ModerationCase>
NetworkCommunityModerationRepository::submit(qint64 communityId, qint64 caseId, QString action,
                                             QString idempotencyKey, QString reasonCode,
                                             std::optional<QString> reasonNote)
{
    return sendSubmission(m_client, communityId, caseId, std::move(action),
                          std::move(idempotencyKey), std::move(reasonCode), std::move(reasonNote));
}

QCoro::Task<std::optional<ModerationCase>>
NetworkCommunityModerationRepository::disposition(qint64 postId)
{
    return lookUp(m_client, postId);
}

// Unlike disposition(), this lets failures through, so the caller has to handle a case that cannot
// be read.
QCoro::Task<ModerationCase> NetworkCommunityModerationRepository::dispositionById(qint64 caseId)
{
    return m_client->get(QStringLiteral("/me/content-dispositions/%1").arg(caseId), &decodeCase);
}

std::shared_ptr<CommunityModerationRepository> makeCommunityModerationRepository(Ref &ref)
{
    return std::make_shared<NetworkCommunityModerationRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
