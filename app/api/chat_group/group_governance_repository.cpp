/*
 * Submits management changes to group members, follows them until the service has finished, and
 * reads the notices about them. A change travels as undecoded JSON: submit() or pending() yields
 * it, waitFor() polls it by the id and status inside, and retry() asks again for one by its id.
 * The polling and retry coroutines get the client as an argument, so they don't depend on the
 * repository while suspended.
 */
#include "group_governance_repository.h"

#include "app/api/client/api_exception_mapper.h"
#include "app/api/client/network_client_provider.h"
#include "app/api/client/request_ids.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/utils/argument_error.h"
#include "chat_group_wire.h"

#include <QUrl>

namespace orvat {

using namespace chatgroupwire;

namespace {

const QString kCompleted = QStringLiteral("completed");
const QString kNeedsAttention = QStringLiteral("needs_attention");

QString changesPath(qint64 groupId)
{
    return QStringLiteral("/chat-groups/%1/management-changes").arg(groupId);
}

// The change id comes from a server object: it must stay one segment of the
// group's own path, whatever it holds, so "/", "?" and "#" are encoded. A dot
// is no reserved character (URLs carry it as it is), so an id that is a dot
// segment would climb the path: "." and ".." are refused.
std::optional<QString> changeSegment(const QString &changeId)
{
    // Trimmed before the checks, so " .. " is refused just like "..".
    const QString id = changeId.trimmed();
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        return std::nullopt;
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// Anything without a readable status gives an empty text. That matches neither final status, so
// poll() treats such a change as still running.
QString statusOf(const Json &change)
{
    if (!change.is_object())
        return {};
    const auto status = change.find("status");
    return status == change.end() ? QString() : jsonValueText(*status).trimmed();
}

QString idOf(const Json &change)
{
    if (!change.is_object())
        return {};
    const auto id = change.find("id");
    return id == change.end() ? QString() : jsonValueText(*id);
}

// No pending change reads as null.
Json objectOrNull(const Json &data)
{
    return data.is_null() ? Json() : dataObject(data);
}

// An unset function means the result is always wanted. It has to be tested first, because calling
// an empty std::function throws.
bool wanted(const std::function<bool()> &isWanted)
{
    return !isWanted || isWanted();
}

} // namespace

GroupGovernanceRepository::GroupGovernanceRepository(std::shared_ptr<NetworkClient> client,
                                                     std::shared_ptr<Clock> clock)
    : m_client(std::move(client))
    , m_clock(std::move(clock))
{}

// The key depends only on its four parts, so sending the same action again for the same member
// version repeats it, while a new version gives another. Group 42, user 7, version 3 and action
// "x" make the text "governance:42:7:3:x". The action is filled in last, so a "%1" inside it isn't
// taken for a placeholder.
QString GroupGovernanceRepository::submitKey(qint64 groupId, const ChatGroupMember &member,
                                             const QString &action)
{
    return RequestIds::stable(QStringLiteral("governance:%1:%2:%3:%4")
                                  .arg(groupId)
                                  .arg(member.userId)
                                  .arg(member.version)
                                  .arg(action));
}

QCoro::Task<Json> GroupGovernanceRepository::submit(qint64 groupId, ChatGroupMember member,
                                                    QString action)
{
    RequestArgs args;
    setIdempotencyKey(args, submitKey(groupId, member, action));
    OrderedJson body = OrderedJson::object();
    body["target_user_id"] = member.userId;
    body["member_version"] = member.version;
    body["action"] = action.toStdString();
    args.data = std::move(body);
    return m_client->post(changesPath(groupId), &dataObject, std::move(args));
}

QCoro::Task<Json> GroupGovernanceRepository::pending(qint64 groupId)
{
    // The decoder lets null through, so callers must check for it before reading fields or passing
    // the result to waitFor().
    return m_client->get(changesPath(groupId) + QStringLiteral("/pending"), &objectOrNull);
}

QCoro::Task<Json> GroupGovernanceRepository::waitFor(qint64 groupId, Json change,
                                                     std::function<bool()> isWanted)
{
    return poll(m_client, m_clock, groupId, std::move(change), std::move(isWanted));
}

// Returns the change only if it is completed and still wanted; any other end is an exception, also
// when the caller merely lost interest. Each round looks at the status before sleeping, so a
// change that arrives completed returns without a wait or a request. At most kMaxPolls requests
// are sent.
QCoro::Task<Json> GroupGovernanceRepository::poll(std::shared_ptr<NetworkClient> client,
                                                  std::shared_ptr<Clock> clock, qint64 groupId,
                                                  Json change, std::function<bool()> isWanted)
{
    Json current = std::move(change);
    for (int polls = 0; polls < kMaxPolls; ++polls) {
        if (!wanted(isWanted))
            break;
        const QString status = statusOf(current);
        if (status == kCompleted)
            co_return current;
        if (status == kNeedsAttention)
            break;
        co_await clock->sleep(kPollInterval);
        // Asked again because interest may have ended during the sleep; this spares the request.
        if (!wanted(isWanted))
            break;
        // The id is taken from the latest reply, not from the first change, so a reply that is
        // still in progress must carry a usable id for the next round.
        const std::optional<QString> segment = changeSegment(idOf(current));
        if (!segment)
            throw ApiException(ApiExceptionType::invalidResponse, apitexts::wrongTypeReply());
        current =
            co_await client->get(changesPath(groupId) + QLatin1Char('/') + *segment, &dataObject);
    }
    // The last permitted request may have brought "completed" after the loop's own check, so the
    // status is read once more. With kMaxPolls at 3, the third reply is judged only here.
    const QString status = statusOf(current);
    if (status == kCompleted && wanted(isWanted))
        co_return current;
    // The first text is for a change that needs a retry; the second covers the rest: polls used
    // up, an unknown status, or a result no longer wanted.
    throw ApiException::business(
        std::nullopt,
        status == kNeedsAttention ? QStringLiteral("群管理变更尚未同步完成，请在群设置中重试同步")
                                  : QStringLiteral("群管理变更正在同步，请稍后刷新群设置查看结果"),
        std::nullopt, std::nullopt);
}

QCoro::Task<Json> GroupGovernanceRepository::retry(qint64 groupId, QString changeId)
{
    return retryChange(m_client, groupId, std::move(changeId));
}

QCoro::Task<Json> GroupGovernanceRepository::retryChange(std::shared_ptr<NetworkClient> client,
                                                         qint64 groupId, QString changeId)
{
    // Here the id comes from the caller, so an unusable one is an ArgumentError, unlike the
    // invalid reply that poll() reports. It is raised before anything is sent.
    const std::optional<QString> segment = changeSegment(changeId);
    if (!segment)
        throw ArgumentError(changeId, QStringLiteral("changeId"),
                            QStringLiteral("must be a change id"));
    co_return co_await client->post(
        changesPath(groupId) + QLatin1Char('/') + *segment + QStringLiteral("/retry"), &dataObject);
}

QCoro::Task<Json> GroupGovernanceRepository::notices(std::optional<QString> before)
{
    RequestArgs args;
    args.queryParameters = Json::object();
    addTrimmed(args.queryParameters, "before", before);
    return m_client->get(QStringLiteral("/me/group-management-notices"), &objectOrNull,
                         std::move(args));
}

QCoro::Task<> GroupGovernanceRepository::markRead(QList<qint64> ids)
{
    OrderedJson body = OrderedJson::object();
    // Set up as an array before the loop, so an empty list is sent as [] and not as a missing key.
    body["ids"] = OrderedJson::array();
    for (const qint64 id : ids)
        body["ids"].push_back(id);
    return m_client->postEmpty(QStringLiteral("/me/group-management-notices/read"),
                               std::move(body));
}

std::shared_ptr<GroupGovernanceRepository> makeGroupGovernanceRepository(Ref &ref)
{
    // The value isn't needed; watching it ties the repository to the session identity, so that a
    // change of user leads to a new one.
    ref.watch(sessionIdentityProvider);
    return std::make_shared<GroupGovernanceRepository>(ref.watch(networkClientProvider),
                                                       ref.watch(clockProvider));
}

} // namespace orvat
