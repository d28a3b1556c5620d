#pragma once

#include "app/api/client/network_client.h"
#include "app/core/json/api_decoders.h"
#include "app/models/companion/companion_booking.h"
#include "companion_status.h"

#include <functional>
#include <optional>
#include <memory>

namespace orvat {

// The companion REST service, as the companion screens reach it.
class CompanionRepository
{
public:
    virtual ~CompanionRepository() = default;

    // GET /companion/status.
    virtual QCoro::Task<CompanionStatus> status() = 0;
    // GET /companion/bookings: `scope`, `limit` 20, `status_group` unless none
    // or "all", `cursor` only when given.
    virtual QCoro::Task<CompanionBookingPage> bookings(QString scope, std::optional<QString> cursor,
                                                       std::optional<QString> statusGroup) = 0;
};

// True while the session that made a repository is still the current one.
using CompanionSessionCheck = std::function<bool()>;

// Reads are bound to the session that built the repository: they are refused
// once it ended, carry its cancel token, and a reply arriving after it ended
// is never returned.
class NetworkCompanionRepository final : public CompanionRepository
{
public:
    NetworkCompanionRepository(NetworkClient client, CompanionSessionCheck sessionCheck,
                               CancellationToken cancelToken);

    QCoro::Task<CompanionStatus> status() override;
    QCoro::Task<CompanionBookingPage> bookings(QString scope, std::optional<QString> cursor,
                                               std::optional<QString> statusGroup) override;

    // GET of "/companion" + `path`; the reply's data must be an object and
    // goes through `decoder`.
    template <typename Decoder>
    QCoro::Task<NetworkClient::Decoded<Decoder>> read(QString path, Decoder decoder,
                                                      QueryParameters query = {}) const
    {
        return readWith<NetworkClient::Decoded<Decoder>>(m_session, std::move(path),
                                                         std::move(decoder), std::move(query));
    }

    // The refusal of a read whose session ended (cancelled, "登录会话已结束").
    static ApiException sessionEnded();
    static QString companionPath(const QString &path);

private:
    struct Session
    {
        NetworkClient client;
        CompanionSessionCheck isCurrent;
        CancellationToken cancelToken;

        void guard() const
        {
            if (!isCurrent())
                throw sessionEnded();
        }
    };

    // Static, with the session by value: a read outlives a repository that is
    // rebuilt while it waits.
    template <typename T, typename Decoder>
    static QCoro::Task<T> readWith(std::shared_ptr<Session> session, QString path, Decoder decoder,
                                   QueryParameters query)
    {
        session->guard();
        RequestArgs args;
        args.cancelToken = session->cancelToken;
        args.queryParameters = std::move(query);
        auto record = [decoder](const nlohmann::json &data) {
            return decoder(ApiDecoders::object(data));
        };
        std::optional<T> result;
        try {
            auto pending =
                session->client.get(companionPath(path), std::move(record), std::move(args));
            result.emplace(co_await std::move(pending));
        } catch (const ApiException &) {
            // A read cut short by the end of its session says so.
            session->guard();
            throw;
        }
        session->guard();
        T value = std::move(*result);
        co_return value;
    }

    std::shared_ptr<Session> m_session;
};

} // namespace orvat
