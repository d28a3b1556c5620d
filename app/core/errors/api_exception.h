#pragma once

#include <QString>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>

namespace orvat {

// Kinds of REST failure; the order is the index the wire and logs use.
enum class ApiExceptionType {
    business,        // non-zero envelope code, or a 4xx status
    unauthorized,    // envelope code 40101 or 40102
    connection,      // no connection could be made or kept
    timeout,         // connect, send or receive time-out
    cancelled,       // cancelled, or dropped because the account changed
    badCertificate,  // the server certificate was rejected
    server,          // status 500 or above, or a 401 without a usable code
    invalidResponse, // the reply could not be decoded
    unknown,         // any other failure of the HTTP client
};

QString apiExceptionTypeName(ApiExceptionType type); // "ApiExceptionType.business"

// The one error every REST repository raises. `message` is already the
// Chinese sentence a screen shows.
class ApiException : public std::exception
{
public:
    struct Details
    {
        std::optional<qint64> code;
        std::optional<QString> traceId;
        std::optional<int> statusCode;
        std::optional<nlohmann::json> data;
        std::exception_ptr cause;
    };

    ApiException(ApiExceptionType type, QString message, Details details = {});

    // A failed envelope: unauthorized for 40101 and 40102, else business.
    static ApiException business(std::optional<qint64> code, QString message,
                                 std::optional<int> statusCode, std::optional<QString> traceId,
                                 std::optional<nlohmann::json> data = std::nullopt);

    ApiExceptionType type() const { return m_type; }
    const QString &message() const { return m_message; }
    std::optional<qint64> code() const { return m_details.code; }
    const std::optional<QString> &traceId() const { return m_details.traceId; }
    std::optional<int> statusCode() const { return m_details.statusCode; }
    const std::optional<nlohmann::json> &data() const { return m_details.data; }
    std::exception_ptr cause() const { return m_details.cause; }

    // The cause as `E` when it is one (a copy); nothing otherwise.
    template <typename E> std::optional<E> causeAs() const
    {
        if (!m_details.cause)
            return std::nullopt;
        try {
            std::rethrow_exception(m_details.cause);
        } catch (const E &e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }

    // "ApiException(ApiExceptionType.business, code: 1, traceId: t, message: m)"
    QString toString() const;
    const char *what() const noexcept override { return m_what.constData(); }

    static bool isSessionCode(qint64 code) { return code == 40101 || code == 40102; }

private:
    ApiExceptionType m_type;
    QString m_message;
    Details m_details;
    QByteArray m_what;
};

} // namespace orvat
