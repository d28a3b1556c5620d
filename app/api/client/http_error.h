#pragma once

#include "framework/logging/exception_log_text.h"
#include "http_request.h"
#include "http_response.h"

#include <exception>
#include <memory>

namespace orvat {

enum class HttpErrorKind {
    ConnectionTimeout,
    SendTimeout,
    ReceiveTimeout,
    BadCertificate,
    BadResponse,   // a reply whose status is not 2xx
    ReplyTooLarge, // a reply body past the request's byte limit
    Cancelled,
    ConnectionError,
    Unknown,
};

// A failed request of the HTTP client. `message` is for diagnostics and never
// reaches users or logs (Qt's texts repeat the whole URL). what() names the
// kind, the method, the path without its query and with share tokens hidden,
// and the status, so it is safe to log.
class HttpError : public std::exception, public LoggableException
{
public:
    HttpError(HttpErrorKind kind, HttpRequest request, std::optional<HttpResponse> response = {},
              QString message = {});

    HttpErrorKind kind() const { return m_kind; }
    const HttpRequest &request() const { return m_request; }
    const HttpResponse *response() const { return m_response ? &*m_response : nullptr; }
    int statusCode() const { return m_response ? m_response->statusCode : 0; }
    const QString &message() const { return m_message; }

    // The same failure, reported for another request.
    HttpError retargeted(HttpRequest request) const;

    const char *what() const noexcept override { return m_what.constData(); }
    QString logText() const override { return QString::fromUtf8(m_what); }

private:
    HttpErrorKind m_kind;
    HttpRequest m_request;
    std::optional<HttpResponse> m_response;
    QString m_message;
    QByteArray m_what;
};

QString httpErrorKindName(HttpErrorKind kind);

} // namespace orvat
