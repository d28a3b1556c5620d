/*
 * Turns each companion operation into a path, an optional query or JSON body and a record decoder,
 * then sends it to the REST service. The named operations end in read(), page(), write(),
 * command() or a direct writeData() call, and these reach the transport only through the virtual
 * readData() and writeData(). The network class implements both over one shared session state:
 * reads check that the session is still current before sending and after the reply, while writes
 * skip both checks. Decoding happens above the transport, so the network half handles only raw
 * JSON.
 */
#include "companion_repository.h"

#include <QUrl>

namespace orvat {

namespace {

// Drops the reply's data but not its failure: awaiting the task rethrows whatever the transport
// threw, so a caller of command() or removeCalendar() still learns that the write failed. The data
// itself is not inspected, so its shape does not matter here.
QCoro::Task<> discardData(QCoro::Task<Json> pending)
{
    co_await std::move(pending);
}

// The start of a body that carries the version the caller last saw. Keys keep their insertion
// order, so what code() adds later follows "expected_version"; removeCalendar() sends the object
// as it is.
OrderedJson versionBody(qint64 expectedVersion)
{
    OrderedJson body = OrderedJson::object();
    body["expected_version"] = expectedVersion;
    return body;
}

// Converts before formatting, so the text ends in "Z" and has three millisecond digits: 08:30 at
// UTC+8 becomes 00:30:00.000Z. An invalid instant gives an empty string.
QString utcText(const QDateTime &instant)
{
    return instant.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

// --- CompanionRepository: primitives and named operations over the transport.

QCoro::Task<> CompanionRepository::command(CompanionPath path, OrderedJson body,
                                           QString idempotencyKey)
{
    return discardData(writeData("POST", std::move(path), std::move(body),
                                 std::move(idempotencyKey), CompanionApi::V1));
}

// Builds on command(), so the reply's data is dropped here as well. The action is given without a
// slash: sendMessage() passes "messages" and reaches "/bookings/{id}/messages".
QCoro::Task<> CompanionRepository::bookingAction(QString bookingId, QString action,
                                                 OrderedJson body, QString idempotencyKey)
{
    // The action too is one segment: "any other allowed action" names the
    // path after a text the server sent.
    CompanionPath path("/bookings");
    path.id(bookingId).id(action);
    return command(std::move(path), std::move(body), std::move(idempotencyKey));
}

// The key comes from the caller and is sent unchanged; nothing here creates or checks one. A
// caller that repeats a write therefore decides, by reusing the key or not, whether the service
// can recognise it as the same write.
HttpOptions CompanionRepository::idempotency(const QString &key)
{
    HttpOptions options;
    options.headers.set("Idempotency-Key", key.toUtf8());
    return options;
}

ApiException CompanionRepository::companionFormatFailure(const CompanionFormatException &e)
{
    ApiException::Details details;
    // Keeps the broken rule as the cause, so a handler can still reach the original exception
    // behind the general invalid-reply type.
    details.cause = std::make_exception_ptr(e);
    return ApiException(ApiExceptionType::invalidResponse, e.message(), std::move(details));
}

QCoro::Task<CompanionStatus> CompanionRepository::status()
{
    return read("/status", &CompanionStatus::fromJson);
}

QCoro::Task<CompanionPage<CompanionProduct>> CompanionRepository::products()
{
    return page("/products", &CompanionProduct::fromJson);
}

QCoro::Task<CompanionProduct> CompanionRepository::product(QString productId)
{
    CompanionPath path("/products");
    // The variable part of a path goes through id() and fixed tails through then(); new operations
    // should keep that split.
    path.id(productId);
    return read(std::move(path), &CompanionProduct::fromJson);
}

QCoro::Task<CompanionPage<CompanionProduct>> CompanionRepository::demandOptions()
{
    return page("/demand-options", &CompanionProduct::fromJson);
}

QCoro::Task<CompanionDirectDemandOptions> CompanionRepository::directDemandOptions()
{
    return read("/direct-demand-options", &CompanionDirectDemandOptions::fromJson);
}

QCoro::Task<CompanionQuote> CompanionRepository::quote(OrderedJson body, QString idempotencyKey)
{
    return write("/quotes", std::move(body), &CompanionQuote::fromJson, std::move(idempotencyKey));
}

QCoro::Task<CompanionQuote> CompanionRepository::demandQuote(OrderedJson body,
                                                             QString idempotencyKey)
{
    return write("/demand-quotes", std::move(body), &CompanionQuote::fromJson,
                 std::move(idempotencyKey));
}

QCoro::Task<CompanionQuote> CompanionRepository::directDemandQuote(OrderedJson body,
                                                                   QString idempotencyKey)
{
    return write("/direct-demand-quotes", std::move(body), &CompanionQuote::fromJson,
                 std::move(idempotencyKey));
}

// Same path text, body handling and decoder as directDemandQuote(); only the base differs, so
// CompanionQuote::fromJson has to accept the replies of both versions.
QCoro::Task<CompanionQuote> CompanionRepository::directDemandQuoteV2(OrderedJson body,
                                                                     QString idempotencyKey)
{
    return write("/direct-demand-quotes", std::move(body), &CompanionQuote::fromJson,
                 std::move(idempotencyKey), CompanionApi::V2);
}

QCoro::Task<CompanionBooking> CompanionRepository::createBooking(OrderedJson body,
                                                                 QString idempotencyKey)
{
    return write("/bookings", std::move(body), &CompanionBooking::fromJson,
                 std::move(idempotencyKey));
}

QCoro::Task<CompanionBookingPage> CompanionRepository::bookings(QString scope,
                                                                std::optional<QString> cursor,
                                                                std::optional<QString> statusGroup)
{
    QueryParameters query = QueryParameters::object();
    query["scope"] = toStdString(scope);
    query["limit"] = 20;
    // Leaving the key out is how no filter is expressed: nullopt, "" and "all" all send no
    // "status_group". The comparison is case-sensitive, so "All" would be sent as a filter.
    if (statusGroup && !statusGroup->isEmpty() && *statusGroup != QLatin1String("all"))
        query["status_group"] = toStdString(*statusGroup);
    // Only absence is tested, so an empty cursor that is present is still sent, unlike an empty
    // status group.
    if (cursor)
        query["cursor"] = toStdString(*cursor);
    return page("/bookings", &CompanionBooking::fromJson, std::move(query));
}

QCoro::Task<CompanionBooking> CompanionRepository::booking(QString bookingId)
{
    CompanionPath path("/bookings");
    path.id(bookingId);
    // The empty braces stand for no query and are needed to reach the API argument.
    // createBooking() decodes its v1 reply with the same function, so a change to
    // CompanionBooking::fromJson affects both versions.
    return read(std::move(path), &CompanionBooking::fromJson, {}, CompanionApi::V2);
}

QCoro::Task<CompanionPayment> CompanionRepository::payment(QString paymentAttemptId)
{
    CompanionPath path("/payment-attempts");
    path.id(paymentAttemptId);
    return read(std::move(path), &CompanionPayment::fromJson);
}

// A POST although it returns a record, so it goes out as a write: with an idempotency key and
// without the session checks.
QCoro::Task<CompanionCode> CompanionRepository::code(QString bookingId, qint64 expectedVersion,
                                                     QString action, QString idempotencyKey)
{
    CompanionPath path("/bookings");
    path.id(bookingId).then(QStringLiteral("/confirmation-code"));
    OrderedJson body = versionBody(expectedVersion);
    body["action"] = toStdString(action);
    return write(std::move(path), std::move(body), &CompanionCode::fromJson,
                 std::move(idempotencyKey));
}

QCoro::Task<CompanionPage<CompanionChange>> CompanionRepository::changes(QString bookingId)
{
    CompanionPath path("/bookings");
    path.id(bookingId).then(QStringLiteral("/changes"));
    return page(std::move(path), &CompanionChange::fromJson);
}

QCoro::Task<CompanionPage<CompanionMessage>>
CompanionRepository::messages(QString bookingId, std::optional<QString> cursor)
{
    CompanionPath path("/bookings");
    path.id(bookingId).then(QStringLiteral("/messages"));
    QueryParameters query = QueryParameters::object();
    if (cursor)
        query["cursor"] = toStdString(*cursor);
    return page(std::move(path), &CompanionMessage::fromJson, std::move(query));
}

// Posts to the path that messages() reads. The reply is dropped, so the sent message shows up only
// through a later read.
QCoro::Task<> CompanionRepository::sendMessage(QString bookingId, QString text,
                                               QString idempotencyKey)
{
    OrderedJson body = OrderedJson::object();
    body["text"] = toStdString(text);
    return bookingAction(std::move(bookingId), QStringLiteral("messages"), std::move(body),
                         std::move(idempotencyKey));
}

QCoro::Task<CompanionPage<CompanionCancellationRequest>>
CompanionRepository::cancellationRequests(QString bookingId)
{
    CompanionPath path("/bookings");
    path.id(bookingId).then(QStringLiteral("/cancellation-requests"));
    return page(std::move(path), &CompanionCancellationRequest::fromJson);
}

QCoro::Task<CompanionCancellationRequest>
CompanionRepository::requestCancellation(QString bookingId, OrderedJson body,
                                         QString idempotencyKey)
{
    CompanionPath path("/bookings");
    path.id(bookingId).then(QStringLiteral("/cancellation-requests"));
    return write(std::move(path), std::move(body), &CompanionCancellationRequest::fromJson,
                 std::move(idempotencyKey));
}

QCoro::Task<CompanionCancellationRequest>
CompanionRepository::decideCancellation(QString requestId, OrderedJson body, QString idempotencyKey)
{
    // Addressed by the cancellation request's own id, not by the booking's as in
    // requestCancellation().
    CompanionPath path("/cancellation-requests");
    path.id(requestId).then(QStringLiteral("/decisions"));
    return write(std::move(path), std::move(body), &CompanionCancellationRequest::fromJson,
                 std::move(idempotencyKey));
}

QCoro::Task<CompanionProvider> CompanionRepository::provider()
{
    return read("/provider/profile", &CompanionProvider::fromJson, {}, CompanionApi::V2);
}

// Neither the order nor the distance of the two instants is checked here; the caller chooses a
// sensible span.
QCoro::Task<CompanionPage<CompanionCalendarEntry>> CompanionRepository::calendar(QDateTime from,
                                                                                 QDateTime to)
{
    QueryParameters query = QueryParameters::object();
    query["from"] = toStdString(utcText(from));
    query["to"] = toStdString(utcText(to));
    return page("/provider/calendar", &CompanionCalendarEntry::fromJson, std::move(query),
                CompanionApi::V2);
}

// The dates are plain text sent unchanged, with no time zone conversion, unlike the instants of
// calendar().
QCoro::Task<> CompanionRepository::addAvailableDateRange(QString startDate, QString endDate,
                                                         QString idempotencyKey)
{
    OrderedJson body = OrderedJson::object();
    body["start_date"] = toStdString(startDate);
    body["end_date"] = toStdString(endDate);
    return command("/provider/calendar/date-ranges", std::move(body), std::move(idempotencyKey));
}

QCoro::Task<> CompanionRepository::removeCalendar(QString entryId, qint64 expectedVersion,
                                                  QString idempotencyKey)
{
    CompanionPath path("/provider/calendar");
    path.id(entryId);
    // Calls writeData() directly because command() always sends POST. The version travels in the
    // body of the DELETE.
    return discardData(writeData("DELETE", std::move(path), versionBody(expectedVersion),
                                 std::move(idempotencyKey), CompanionApi::V1));
}

// --- NetworkCompanionRepository: the transport, bound to one session.

struct NetworkCompanionRepository::Session
{
    // State shared by the repository and its running requests. Each request holds the shared
    // pointer, so the client, check and token stay alive until the last one finishes.
    NetworkClient client;
    CompanionSessionCheck isCurrent;
    CancellationToken cancelToken;

    // Throws rather than returning a flag, so a read stops at the call. The check must hold a
    // callable: an empty std::function would throw std::bad_function_call instead of the session
    // error.
    void guard() const
    {
        if (!isCurrent())
            throw sessionEnded();
    }

    // The two results differ in kind: v2 gives an absolute URL, v1 a path that the client places
    // under its API base.
    QString url(const CompanionPath &path, CompanionApi api) const
    {
        const QString relative = path.text();
        if (api == CompanionApi::V2)
            return companionV2Url(client.apiBaseUrl(), relative);
        return companionPath(relative);
    }
};

NetworkCompanionRepository::NetworkCompanionRepository(NetworkClient client,
                                                       CompanionSessionCheck sessionCheck,
                                                       CancellationToken cancelToken)
    : m_session(std::make_shared<Session>(
          Session{std::move(client), std::move(sessionCheck), std::move(cancelToken)}))
{}

QCoro::Task<Json> NetworkCompanionRepository::guardedGet(std::shared_ptr<Session> session,
                                                         CompanionPath path, QueryParameters query,
                                                         CompanionApi api)
{
    // Checked before anything is sent, so an ended session causes no request at all.
    session->guard();
    const QString url = session->url(path, api);
    RequestArgs args;
    // Copied, not moved: later reads of the same session need the token too.
    args.cancelToken = session->cancelToken;
    args.queryParameters = std::move(query);
    // Carries the reply out of the try block, so the final check runs after it.
    std::optional<Json> result;
    try {
        auto pending = session->client.requestData(url, "GET", std::move(args));
        result.emplace(co_await std::move(pending));
    } catch (const ApiException &) {
        // A read cut short by the end of its session says so.
        session->guard();
        // Reached only while the session is current, so a real failure keeps its original type and
        // details.
        throw;
    }
    // The session may have ended during the wait even though the request succeeded; its data must
    // not reach the next session's screens.
    session->guard();
    Json data = std::move(*result);
    co_return data;
}

// The caller gets the reply or the failure even if the session ended meanwhile, so it must decide
// itself whether the result still matters.
QCoro::Task<Json> NetworkCompanionRepository::unguardedWrite(std::shared_ptr<Session> session,
                                                             QByteArray method, CompanionPath path,
                                                             OrderedJson body,
                                                             QString idempotencyKey,
                                                             CompanionApi api)
{
    const QString url = session->url(path, api);
    RequestArgs args;
    args.data = std::move(body);
    args.options = CompanionRepository::idempotency(idempotencyKey);
    auto pending = session->client.requestData(url, method, std::move(args));
    Json data = co_await std::move(pending);
    co_return data;
}

QCoro::Task<Json> NetworkCompanionRepository::readData(CompanionPath path, QueryParameters query,
                                                       CompanionApi api)
{
    // Passes a copy of the shared pointer into the coroutine, which then never touches this
    // object.
    return guardedGet(m_session, std::move(path), std::move(query), api);
}

QCoro::Task<Json> NetworkCompanionRepository::writeData(QByteArray method, CompanionPath path,
                                                        OrderedJson body, QString idempotencyKey,
                                                        CompanionApi api)
{
    return unguardedWrite(m_session, std::move(method), std::move(path), std::move(body),
                          std::move(idempotencyKey), api);
}

ApiException NetworkCompanionRepository::sessionEnded()
{
    // The cancelled type lets code that sorts failures by type treat an ended session as a
    // cancellation, not as a service error.
    return ApiException(ApiExceptionType::cancelled, QStringLiteral("登录会话已结束"));
}

// Plain joining, so the path must bring its own leading slash: "/status" becomes
// "/companion/status".
QString NetworkCompanionRepository::companionPath(const QString &path)
{
    return QStringLiteral("/companion") + path;
}

QString NetworkCompanionRepository::companionV2Url(const QString &apiBaseUrl, const QString &path)
{
    QString base = apiBaseUrl;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // The closing slash makes the last segment count as a directory. With a base path of
    // "/api/v1/", "../v2/companion/status" resolves to "/api/v2/companion/status"; without the
    // slash, "api" would be lost too, giving "/v2/companion/status".
    base += QLatin1Char('/');
    const QUrl resolved = QUrl(base).resolved(QUrl(QStringLiteral("../v2/companion") + path));
    // Full encoding keeps percent-escapes in the text, so an escaped character within a segment is
    // not turned back into a separator.
    return resolved.toString(QUrl::FullyEncoded);
}

} // namespace orvat
