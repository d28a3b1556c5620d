/*
 * Fetches the legal update list through a REST client and document texts through a separate
 * downloader, both built in the constructor with the same time-outs. The public methods hand a
 * shared pointer to the private state to static coroutines, so a request in flight keeps that
 * state alive after the repository is destroyed. A list of the wrong shape or length, or an empty
 * document, ends in LegalFormatError. Closing, by call or by destruction, closes both clients.
 */
#include "remote_legal_repository.h"

#include "app/api/client/network_client.h"
#include "app/core/json/api_decoders.h"
#include "app/models/legal/legal_errors.h"
#include "app/models/legal/legal_patterns.h"
#include "legal_document_download.h"
#include "legal_endpoint.h"
#include "legal_web_origin.h"

namespace orvat {

namespace {
constexpr std::chrono::seconds remoteLegalTimeout(3);
} // namespace

struct RemoteLegalRepository::Private
{
    QString apiBaseUrl;
    QString webOrigin;
    std::shared_ptr<HttpClient> http;
    std::shared_ptr<NetworkClient> client;
    std::shared_ptr<LegalDocumentDownloader> downloader;

    // Static, with the state and strings taken by value: the coroutine frame owns what it reads
    // after a suspension, even if the caller's arguments are gone by then.
    static QCoro::Task<QList<OrderedJson>> fetchUpdates(std::shared_ptr<Private> d,
                                                        QString clientReleaseId, QString platform);
    static QCoro::Task<QString> fetchDocument(std::shared_ptr<Private> d, QString revision);
};

RemoteLegalRepository::RemoteLegalRepository(const QString &apiBaseUrl, const QString &webOrigin,
                                             std::shared_ptr<Clock> clock)
    : d(std::make_shared<Private>())
{
    d->apiBaseUrl = apiBaseUrl;
    d->webOrigin = webOrigin;
    HttpClientOptions options;
    options.baseUrl = apiBaseUrl;
    options.timeouts.connect = remoteLegalTimeout;
    options.timeouts.receive = remoteLegalTimeout;
    options.followRedirects = false;
    // The clock is copied here because the downloader below still needs it and takes it by move.
    d->http = HttpClient::create(std::move(options), clock);
    d->client = std::make_shared<NetworkClient>(d->http, nullptr);
    LegalDownloadLimits limits;
    limits.connectTimeout = remoteLegalTimeout;
    limits.receiveTimeout = remoteLegalTimeout;
    limits.maxBytes = maxDocumentBytes;
    d->downloader = LegalDocumentDownloader::create(limits, std::move(clock));
}

RemoteLegalRepository::~RemoteLegalRepository()
{
    close();
}

QCoro::Task<QList<OrderedJson>> RemoteLegalRepository::updates(const LegalReleaseBinding &package)
{
    return Private::fetchUpdates(d, package.clientReleaseId(), package.platform());
}

QCoro::Task<QString> RemoteLegalRepository::document(const QString &revision)
{
    return Private::fetchDocument(d, revision);
}

// Runs again from the destructor after an explicit call, so both closes must tolerate being
// repeated.
void RemoteLegalRepository::close()
{
    d->http->close(CloseMode::Force);
    d->downloader->close();
}

QCoro::Task<QList<OrderedJson>>
RemoteLegalRepository::Private::fetchUpdates(std::shared_ptr<Private> d, QString clientReleaseId,
                                             QString platform)
{
    RequestArgs args;
    args.queryParameters = nlohmann::json::object();
    args.queryParameters["client_release_id"] = toStdString(clientReleaseId);
    args.queryParameters["platform"] = toStdString(platform);
    const QString url = legalEndpoint(d->apiBaseUrl, QStringLiteral("/legal-updates"));
    auto fetching = d->client->requestData(url, "GET", std::move(args));
    const nlohmann::json data = co_await std::move(fetching);

    const nlohmann::json &object = ApiDecoders::object(data);
    const auto list = object.find("updates");
    // 100 updates pass and 101 fail. An empty array is accepted and gives an empty list.
    if (list == object.end() || !list->is_array() || list->size() > std::size_t(maxUpdates))
        throw LegalFormatError(QStringLiteral("Invalid legal update list"));
    QList<OrderedJson> updates;
    updates.reserve(qsizetype(list->size()));
    for (const auto &element : *list)
        updates.append(OrderedJson(ApiDecoders::object(element)));
    co_return updates;
}

QCoro::Task<QString> RemoteLegalRepository::Private::fetchDocument(std::shared_ptr<Private> d,
                                                                   QString revision)
{
    // Checked before the address is built, since the revision becomes part of its path; a bad one
    // fails without a request.
    if (!LegalPatterns::isDocumentRevision(revision))
        throw LegalFormatError(QStringLiteral("Invalid document revision"));
    QByteArray body;
    try {
        const QString url = legalReleaseDocumentUrl(d->webOrigin, revision);
        auto fetching = d->downloader->fetch(url);
        body = co_await std::move(fetching);
    } catch (const LegalDownloadError &e) {
        // A document over the limit is swallowed here, leaving `body` empty, so it ends in the
        // same "Invalid document size" error as an empty one. Other download failures pass through
        // unchanged.
        if (e.kind() != LegalDownloadError::Kind::TooLarge)
            throw;
    }
    if (body.isEmpty())
        throw LegalFormatError(QStringLiteral("Invalid document size"));
    co_return decodeLegalDocument(body);
}

} // namespace orvat
