#pragma once

#include "app/api/client/network_client.h"
#include "app/core/json/api_decoders.h"
#include "app/models/companion/companion_booking.h"
#include "app/models/companion/companion_cancellation_request.h"
#include "app/models/companion/companion_change.h"
#include "app/models/companion/companion_direct_demand.h"
#include "app/models/companion/companion_message.h"
#include "app/models/companion/companion_product.h"
#include "app/models/companion/companion_provider.h"
#include "app/models/companion/companion_status.h"
#include "companion_path.h"

#include <functional>
#include <memory>
#include <optional>

namespace orvat {

// Which base a companion path hangs under: "/companion" under the client's
// API base, or its v2 sibling.
enum class CompanionApi { V1, V2 };

// The companion REST service: the one client every companion screen reads and
// writes through. Reads are bound to the session that built the repository
// (refused once it ended, cancelled with it, a late reply never returned);
// writes carry an "Idempotency-Key", no guard and no cancel token, so a write
// once sent is never cut short by the client. Nothing is retried here.
//
// Record failures arrive as ApiException: a record that breaks a companion
// rule with that rule's text ("服务数据缺少标识", "服务列表格式异常", ...).
class CompanionRepository
{
public:
    virtual ~CompanionRepository() = default;

    // The transport under the operations below; the reply envelope's `data`.
    // A guarded GET with the session's cancel token.
    virtual QCoro::Task<Json> readData(CompanionPath path, QueryParameters query,
                                       CompanionApi api) = 0;
    // A write (POST or DELETE) with the JSON body and "Idempotency-Key".
    virtual QCoro::Task<Json> writeData(QByteArray method, CompanionPath path, OrderedJson body,
                                        QString idempotencyKey, CompanionApi api) = 0;

    // --- Primitives: further paths of the companion screens go through these.

    // GET; the reply's data must be an object and goes through `decoder`.
    template <typename Decoder>
    QCoro::Task<NetworkClient::Decoded<Decoder>> read(CompanionPath path, Decoder decoder,
                                                      QueryParameters query = {},
                                                      CompanionApi api = CompanionApi::V1)
    {
        return decoded<NetworkClient::Decoded<Decoder>>(
            readData(std::move(path), std::move(query), api), std::move(decoder));
    }

    // GET of a cursor page whose items go through `itemDecoder`.
    template <typename ItemDecoder>
    auto page(CompanionPath path, ItemDecoder itemDecoder, QueryParameters query = {},
              CompanionApi api = CompanionApi::V1)
        -> QCoro::Task<CompanionPage<NetworkClient::Decoded<ItemDecoder>>>
    {
        using Item = NetworkClient::Decoded<ItemDecoder>;
        auto pageDecoder = [itemDecoder](const Json &object) {
            return CompanionPage<Item>::fromJsonWith(object, itemDecoder);
        };
        return read(std::move(path), std::move(pageDecoder), std::move(query), api);
    }

    // POST with `body` and "Idempotency-Key"; the reply's data as in read().
    template <typename Decoder>
    QCoro::Task<NetworkClient::Decoded<Decoder>> write(CompanionPath path, OrderedJson body,
                                                       Decoder decoder, QString idempotencyKey,
                                                       CompanionApi api = CompanionApi::V1)
    {
        return decoded<NetworkClient::Decoded<Decoder>>(
            writeData("POST", std::move(path), std::move(body), std::move(idempotencyKey), api),
            std::move(decoder));
    }

    // POST of a v1 path whose reply data is not read.
    QCoro::Task<> command(CompanionPath path, OrderedJson body, QString idempotencyKey);
    // command() of "/bookings/{id}/{action}", the id and the action each one
    // segment.
    QCoro::Task<> bookingAction(QString bookingId, QString action, OrderedJson body,
                                QString idempotencyKey);
    // Request options whose only header is "Idempotency-Key".
    static HttpOptions idempotency(const QString &key);

    // --- Named operations.

    QCoro::Task<CompanionStatus> status();
    QCoro::Task<CompanionPage<CompanionProduct>> products();
    QCoro::Task<CompanionProduct> product(QString productId);
    // The pricing rules of the buyer-offer form.
    QCoro::Task<CompanionPage<CompanionProduct>> demandOptions();
    QCoro::Task<CompanionDirectDemandOptions> directDemandOptions();
    QCoro::Task<CompanionQuote> quote(OrderedJson body, QString idempotencyKey);
    QCoro::Task<CompanionQuote> demandQuote(OrderedJson body, QString idempotencyKey);
    QCoro::Task<CompanionQuote> directDemandQuote(OrderedJson body, QString idempotencyKey);
    QCoro::Task<CompanionQuote> directDemandQuoteV2(OrderedJson body, QString idempotencyKey);
    QCoro::Task<CompanionBooking> createBooking(OrderedJson body, QString idempotencyKey);
    // GET /bookings: `scope`, `limit` 20, `status_group` unless none, empty or
    // "all", `cursor` only when given.
    QCoro::Task<CompanionBookingPage> bookings(QString scope, std::optional<QString> cursor,
                                               std::optional<QString> statusGroup = std::nullopt);
    // One booking, from the v2 base.
    QCoro::Task<CompanionBooking> booking(QString bookingId);
    QCoro::Task<CompanionPayment> payment(QString paymentAttemptId);
    // A confirmation code; the body is {expected_version, action} in that order.
    QCoro::Task<CompanionCode> code(QString bookingId, qint64 expectedVersion, QString action,
                                    QString idempotencyKey);
    QCoro::Task<CompanionPage<CompanionChange>> changes(QString bookingId);
    QCoro::Task<CompanionPage<CompanionMessage>> messages(QString bookingId,
                                                          std::optional<QString> cursor);
    QCoro::Task<> sendMessage(QString bookingId, QString text, QString idempotencyKey);
    QCoro::Task<CompanionPage<CompanionCancellationRequest>>
    cancellationRequests(QString bookingId);
    QCoro::Task<CompanionCancellationRequest>
    requestCancellation(QString bookingId, OrderedJson body, QString idempotencyKey);
    QCoro::Task<CompanionCancellationRequest>
    decideCancellation(QString requestId, OrderedJson body, QString idempotencyKey);
    // The own service-person profile, from the v2 base.
    QCoro::Task<CompanionProvider> provider();
    // The calendar between two instants (sent in UTC), from the v2 base.
    QCoro::Task<CompanionPage<CompanionCalendarEntry>> calendar(QDateTime from, QDateTime to);
    QCoro::Task<> addAvailableDateRange(QString startDate, QString endDate, QString idempotencyKey);
    // DELETE of a calendar entry (v1) with {expected_version}.
    QCoro::Task<> removeCalendar(QString entryId, qint64 expectedVersion, QString idempotencyKey);

    // A reply's data as a record: companion rule failures keep their text;
    // any other decoding failure is the client's invalid-reply error.
    template <typename T, typename Decoder> static T decodeData(Decoder &decoder, const Json &data)
    {
        try {
            return decoder(ApiDecoders::object(data));
        } catch (const CompanionFormatException &e) {
            throw companionFormatFailure(e);
        } catch (...) {
            NetworkClient::rethrowDecodeFailure(std::current_exception());
        }
    }

    static ApiException companionFormatFailure(const CompanionFormatException &e);

private:
    // Static: the pending transport holds all it needs, so the repository may
    // go while a request waits.
    template <typename T, typename Decoder>
    static QCoro::Task<T> decoded(QCoro::Task<Json> pending, Decoder decoder)
    {
        const Json data = co_await std::move(pending);
        T value = decodeData<T>(decoder, data);
        co_return value;
    }
};

// True while the session that made a repository is still the current one.
using CompanionSessionCheck = std::function<bool()>;

// The repository over the shared REST client, bound to one session.
class NetworkCompanionRepository final : public CompanionRepository
{
public:
    NetworkCompanionRepository(NetworkClient client, CompanionSessionCheck sessionCheck,
                               CancellationToken cancelToken);

    QCoro::Task<Json> readData(CompanionPath path, QueryParameters query,
                               CompanionApi api) override;
    QCoro::Task<Json> writeData(QByteArray method, CompanionPath path, OrderedJson body,
                                QString idempotencyKey, CompanionApi api) override;

    // The refusal of a read whose session ended (cancelled, "登录会话已结束").
    static ApiException sessionEnded();
    // "/companion" + path, relative to the API base.
    static QString companionPath(const QString &path);
    // The absolute v2 URL of `path`: the API base without its trailing "/",
    // one "/", and "../v2/companion" + path resolved against it.
    static QString companionV2Url(const QString &apiBaseUrl, const QString &path);

private:
    struct Session;
    // Static, with the session by value: a request outlives a repository
    // that is rebuilt while it waits.
    static QCoro::Task<Json> guardedGet(std::shared_ptr<Session> session, CompanionPath path,
                                        QueryParameters query, CompanionApi api);
    static QCoro::Task<Json> unguardedWrite(std::shared_ptr<Session> session, QByteArray method,
                                            CompanionPath path, OrderedJson body,
                                            QString idempotencyKey, CompanionApi api);

    std::shared_ptr<Session> m_session;
};

} // namespace orvat
