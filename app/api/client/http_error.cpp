/*
 * Gives an HTTP failure its loggable text once, at construction, so that what() can hand out a
 * pointer to stored bytes without building anything.
 */
#include "http_error.h"

#include "app/core/diagnostics/diagnostic_redaction.h"

namespace orvat {

HttpError::HttpError(HttpErrorKind kind, HttpRequest request, std::optional<HttpResponse> response,
                     QString message)
    : m_kind(kind)
    , m_request(std::move(request))
    , m_response(std::move(response))
    , m_message(std::move(message))
{
    // Reads the members, because the parameters have been moved from by now. A failure without a
    // reply ends in "status: 0)", one with a 404 reply in "status: 404)".
    m_what =
        (QStringLiteral("HttpError(") + httpErrorKindName(m_kind) + QStringLiteral(", ") +
         DiagnosticRedaction::call(m_request.method, DiagnosticRedaction::path(m_request.uri())) +
         QStringLiteral(", status: ") + QString::number(statusCode()) + QLatin1Char(')'))
            .toUtf8();
}

HttpError HttpError::retargeted(HttpRequest request) const
{
    // Going through the constructor rebuilds the text for the new request's method and path; the
    // kept response still holds the request it answered.
    return HttpError(m_kind, std::move(request), m_response, m_message);
}

QString httpErrorKindName(HttpErrorKind kind)
{
    switch (kind) {
    case HttpErrorKind::ConnectionTimeout:
        return QStringLiteral("connectionTimeout");
    case HttpErrorKind::SendTimeout:
        return QStringLiteral("sendTimeout");
    case HttpErrorKind::ReceiveTimeout:
        return QStringLiteral("receiveTimeout");
    case HttpErrorKind::BadCertificate:
        return QStringLiteral("badCertificate");
    case HttpErrorKind::BadResponse:
        return QStringLiteral("badResponse");
    case HttpErrorKind::ReplyTooLarge:
        return QStringLiteral("replyTooLarge");
    case HttpErrorKind::Cancelled:
        return QStringLiteral("cancelled");
    case HttpErrorKind::ConnectionError:
        return QStringLiteral("connectionError");
    case HttpErrorKind::Unknown:
        return QStringLiteral("unknown");
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return QStringLiteral("unknown");
}

} // namespace orvat
