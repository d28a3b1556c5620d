/*
 * Builds the refusals the service answers with, one factory per kind, so that status, code and
 * user text stay together. In each factory the code is the HTTP status times 100 plus a number
 * within that status: 40102 is 401 * 100 + 2. A factory only returns the error; the caller throws
 * it or turns it into a reply.
 */
#include "api_error.h"

namespace orvat::standin {

// The what() text is built here because what() is noexcept and returns a pointer into it. It holds
// numbers only, as in "ApiError(404, 40401)".
ApiError::ApiError(int status, qint64 code, QString message)
    : m_status(status)
    , m_code(code)
    , m_message(std::move(message))
    , m_what(QStringLiteral("ApiError(%1, %2)").arg(status).arg(code).toStdString())
{}

ApiError ApiError::malformedJson()
{
    return {400, 40000, QStringLiteral("请求体不是有效的 JSON")};
}

ApiError ApiError::invalidParameter(const QString &message)
{
    // An empty message, the default, falls back to the general text.
    return {400, 40001, message.isEmpty() ? QStringLiteral("请求参数错误") : message};
}

ApiError ApiError::invalidToken()
{
    return {401, 40101, QStringLiteral("登录状态已失效，请重新登录")};
}

ApiError ApiError::expiredToken()
{
    return {401, 40102, QStringLiteral("登录已过期，请重新登录")};
}

ApiError ApiError::accountRestricted()
{
    return {403, 40302, QStringLiteral("账号已被限制使用")};
}

ApiError ApiError::unknownPath()
{
    return {404, 40400, QStringLiteral("请求的接口不存在")};
}

ApiError ApiError::notFound(const QString &message)
{
    return {404, 40401, message};
}

ApiError ApiError::methodNotAllowed()
{
    return {405, 40500, QStringLiteral("请求方法不被支持")};
}

ApiError ApiError::payloadTooLarge()
{
    return {413, 41300, QStringLiteral("请求内容过大")};
}

ApiError ApiError::unsupportedMediaType()
{
    return {415, 41500, QStringLiteral("请求内容类型不被支持")};
}

ApiError ApiError::misdirected()
{
    return {421, 42100, QStringLiteral("请求的主机名不被接受")};
}

ApiError ApiError::internal()
{
    return {500, 50000, QStringLiteral("服务器内部错误")};
}

} // namespace orvat::standin
