/*
 * Builds the exception that carries a REST failure, together with its log text. The constructor
 * stores type, message and details and renders toString() once into the UTF-8 bytes what()
 * returns; business() chooses the type from the envelope code and then goes through the same
 * constructor.
 */
#include "api_exception.h"

namespace orvat {

QString apiExceptionTypeName(ApiExceptionType type)
{
    switch (type) {
    case ApiExceptionType::business:
        return QStringLiteral("ApiExceptionType.business");
    case ApiExceptionType::unauthorized:
        return QStringLiteral("ApiExceptionType.unauthorized");
    case ApiExceptionType::connection:
        return QStringLiteral("ApiExceptionType.connection");
    case ApiExceptionType::timeout:
        return QStringLiteral("ApiExceptionType.timeout");
    case ApiExceptionType::cancelled:
        return QStringLiteral("ApiExceptionType.cancelled");
    case ApiExceptionType::badCertificate:
        return QStringLiteral("ApiExceptionType.badCertificate");
    case ApiExceptionType::server:
        return QStringLiteral("ApiExceptionType.server");
    case ApiExceptionType::invalidResponse:
        return QStringLiteral("ApiExceptionType.invalidResponse");
    case ApiExceptionType::unknown:
        return QStringLiteral("ApiExceptionType.unknown");
    }
    // A value outside the enumerators shares the name of unknown.
    return QStringLiteral("ApiExceptionType.unknown");
}

// m_what has to stay declared after the other members: toString() reads them, and members are
// initialised in declaration order. Keeping the bytes lets what() return a pointer without
// allocating.
ApiException::ApiException(ApiExceptionType type, QString message, Details details)
    : m_type(type)
    , m_message(std::move(message))
    , m_details(std::move(details))
    , m_what(toString().toUtf8())
{}

ApiException ApiException::business(std::optional<qint64> code, QString message,
                                    std::optional<int> statusCode, std::optional<QString> traceId,
                                    std::optional<nlohmann::json> data)
{
    // A missing code counts as business; the test also guards the dereference.
    const bool session = code && isSessionCode(*code);
    // The cause is left null, so causeAs() finds nothing on these exceptions.
    return ApiException(session ? ApiExceptionType::unauthorized : ApiExceptionType::business,
                        std::move(message),
                        Details{code, std::move(traceId), statusCode, std::move(data), nullptr});
}

QString ApiException::toString() const
{
    // A missing code prints as "null", while a missing trace id drops its whole part.
    QString text = QStringLiteral("ApiException(") + apiExceptionTypeName(m_type) +
                   QStringLiteral(", code: ") +
                   (m_details.code ? QString::number(*m_details.code) : QStringLiteral("null"));
    if (m_details.traceId)
        text += QStringLiteral(", traceId: ") + *m_details.traceId;
    text += QStringLiteral(", message: ") + m_message + QLatin1Char(')');
    return text;
}

} // namespace orvat
