#pragma once

#include <QString>
#include <QtGlobal>
#include <exception>
#include <string>

namespace orvat::standin {

// A refusal that the service answers with its error envelope: the HTTP status,
// the business code the client maps and the Chinese text users see.
class ApiError : public std::exception
{
public:
    ApiError(int status, qint64 code, QString message);

    int status() const { return m_status; }
    qint64 code() const { return m_code; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.c_str(); }

    // 400 40000: the body is not JSON, or nested too deep to read.
    static ApiError malformedJson();
    // 400 40001: a parameter is missing or wrong.
    static ApiError invalidParameter(const QString &message = {});
    // 401 40101: no token, or one the service does not know (any more).
    static ApiError invalidToken();
    // 401 40102: a known token past its lifetime.
    static ApiError expiredToken();
    // 403 40302: the account may not use the service.
    static ApiError accountRestricted();
    // 404 40400: no such path.
    static ApiError unknownPath();
    // 404 40401: no such record (for this account).
    static ApiError notFound(const QString &message);
    // 405 40500.
    static ApiError methodNotAllowed();
    // 413 41300.
    static ApiError payloadTooLarge();
    // 415 41500.
    static ApiError unsupportedMediaType();
    // 421 42100: the "Host" names no address of this service.
    static ApiError misdirected();
    // 500 50000: a fault of the stand-in itself.
    static ApiError internal();

private:
    int m_status;
    qint64 m_code;
    QString m_message;
    std::string m_what;
};

} // namespace orvat::standin
