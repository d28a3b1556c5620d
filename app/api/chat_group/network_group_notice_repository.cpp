/*
 * Reads the notice sections of managed groups page by page and posts decisions on join
 * applications. The public methods are plain functions that check their arguments and then hand
 * over to private static coroutines; these receive the client and all other inputs by value, so a
 * running request does not depend on the repository object. A read goes through fetchSection for
 * the raw JSON and then through applicationPage or removalPage for the typed page. The factory at
 * the end ties the repository to the signed-in user.
 */
#include "network_group_notice_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/session/session_store.h"
#include "chat_group_wire.h"

namespace orvat {

using namespace chatgroupwire;

namespace {

// Selects the one session field the factory depends on, so that other session changes do not cause
// a rebuild.
std::optional<QString> userOf(const SessionState &session)
{
    return session.userId;
}

} // namespace

NetworkGroupNoticeRepository::NetworkGroupNoticeRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<GroupNoticePage<ManagedGroupApplicationNotice>>
NetworkGroupNoticeRepository::fetchApplicationNotices(GroupNoticeSection section,
                                                      std::optional<QString> cursor,
                                                      std::optional<CancellationToken> cancelToken)
{
    // This method is not a coroutine, so the throw reaches the caller at the call itself, before a
    // task exists, and not at the later co_await.
    if (!isApplicationSection(section))
        throw GroupNoticeArgumentError(QStringLiteral("section"),
                                       QStringLiteral("must be an application section"));
    return applicationPage(fetchSection(m_client, section, std::move(cursor), cancelToken));
}

QCoro::Task<GroupNoticePage<ManagedGroupRemovalNotice>>
NetworkGroupNoticeRepository::fetchRemovalNotices(std::optional<QString> cursor,
                                                  std::optional<CancellationToken> cancelToken)
{
    // The section is fixed here, so there is no argument to check as there is for applications.
    return removalPage(
        fetchSection(m_client, GroupNoticeSection::removed, std::move(cursor), cancelToken));
}

QCoro::Task<GroupNoticeDecisionResult>
NetworkGroupNoticeRepository::decideApplication(qint64 groupId, qint64 applicationId,
                                                QString decision, QString idempotencyKey,
                                                std::optional<CancellationToken> cancelToken)
{
    // The comparison is exact: "Approve" or " approve" is refused, and nothing is sent.
    if (decision != QLatin1String("approve") && decision != QLatin1String("reject"))
        throw GroupNoticeArgumentError(QStringLiteral("decision"),
                                       QStringLiteral("must be approve or reject"));
    return postDecision(m_client, groupId, applicationId, std::move(decision),
                        std::move(idempotencyKey), cancelToken);
}

// Static, with its parameters by value: they are copied into the coroutine frame and stay valid
// across the suspension even if the repository is destroyed meanwhile. A reference parameter or
// use of m_client would lose that.
QCoro::Task<Json> NetworkGroupNoticeRepository::fetchSection(
    std::shared_ptr<NetworkClient> client, GroupNoticeSection section,
    std::optional<QString> cursor, std::optional<CancellationToken> cancelToken)
{
    Json query = Json::object();
    query["section"] = groupNoticeSectionApiValue(section).toStdString();
    addTrimmed(query, "cursor", cursor);
    query["limit"] = kPageSize;
    RequestArgs args;
    args.queryParameters = std::move(query);
    args.cancelToken = cancelToken;
    co_return co_await client->get(QStringLiteral("/me/managed-chat-group-notices"), &dataObject,
                                   std::move(args));
}

QCoro::Task<GroupNoticePage<ManagedGroupApplicationNotice>>
NetworkGroupNoticeRepository::applicationPage(QCoro::Task<Json> data)
{
    // Awaiting inside a second coroutine lets both kinds of notice share one request function; a
    // failure of the request is rethrown here and reaches the caller through the returned task.
    const Json page = co_await std::move(data);
    co_return GroupNoticePage<ManagedGroupApplicationNotice>::fromJson(
        page, &ManagedGroupApplicationNotice::fromJson);
}

QCoro::Task<GroupNoticePage<ManagedGroupRemovalNotice>>
NetworkGroupNoticeRepository::removalPage(QCoro::Task<Json> data)
{
    const Json page = co_await std::move(data);
    co_return GroupNoticePage<ManagedGroupRemovalNotice>::fromJson(
        page, &ManagedGroupRemovalNotice::fromJson);
}

QCoro::Task<GroupNoticeDecisionResult> NetworkGroupNoticeRepository::postDecision(
    std::shared_ptr<NetworkClient> client, qint64 groupId, qint64 applicationId, QString decision,
    QString idempotencyKey, std::optional<CancellationToken> cancelToken)
{
    OrderedJson body = OrderedJson::object();
    body["decision"] = decision.toStdString();
    RequestArgs args;
    args.data = std::move(body);
    args.cancelToken = cancelToken;
    setIdempotencyKey(args, idempotencyKey);
    // The ids fill the placeholders in order: group 7 and application 12 give
    // "/chat-groups/7/join-applications/12/decisions".
    const QString path = QStringLiteral("/chat-groups/%1/join-applications/%2/decisions")
                             .arg(groupId)
                             .arg(applicationId);
    const Json data = co_await client->post(path, &dataObject, std::move(args));
    co_return GroupNoticeDecisionResult::fromJson(data);
}

std::shared_ptr<NetworkGroupNoticeRepository> makeGroupNoticeRepository(Ref &ref)
{
    // The selected value is not used; watching it registers the dependency that rebuilds the
    // repository.
    ref.watch(sessionStoreProvider.select(userOf));
    return std::make_shared<NetworkGroupNoticeRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
