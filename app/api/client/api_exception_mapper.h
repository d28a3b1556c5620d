#pragma once

#include "app/core/errors/api_exception.h"
#include "http_error.h"

namespace orvat {

// Turns a failure of the HTTP client into the error users see. It never reads
// the HTTP error's own message: texts an interceptor put there stay on the cause.
class ApiExceptionMapper
{
public:
    static ApiException fromHttpError(const HttpError &error);
};

// The texts of the REST client, in one place.
namespace apitexts {
inline QString requestFailed()
{
    return QStringLiteral("请求失败，请稍后重试");
}
inline QString serverUnavailable()
{
    return QStringLiteral("服务器暂时不可用，请稍后重试");
}
inline QString timedOut()
{
    return QStringLiteral("网络请求超时，请稍后重试");
}
inline QString connectionFailed()
{
    return QStringLiteral("网络连接失败，请检查网络设置");
}
inline QString cancelled()
{
    return QStringLiteral("请求已取消");
}
inline QString badCertificate()
{
    return QStringLiteral("服务器证书校验失败");
}
inline QString loginUnconfirmed()
{
    return QStringLiteral("暂时无法确认登录状态，请稍后重试");
}
inline QString writeOutcomeUnknown()
{
    return QStringLiteral("网络连接异常，请联网后刷新确认操作结果");
}
inline QString malformedReply()
{
    return QStringLiteral("服务器返回数据格式异常");
}
inline QString wrongTypeReply()
{
    return QStringLiteral("服务器返回数据类型异常");
}
inline QString commentPresentationUnsupported()
{
    return QStringLiteral("当前服务版本暂不支持评论展示规则，请稍后重试");
}
inline QString companionUnavailable()
{
    return QStringLiteral("当前服务暂不可用，请刷新后重试");
}
inline QString accountSwitched()
{
    return QStringLiteral("账号已切换");
}
inline QString envelopeWithoutCode()
{
    return QStringLiteral("统一响应缺少 code");
}
} // namespace apitexts

// Reading the envelope fields of a reply body (a JSON object or anything else).
namespace envelope {
std::optional<qint64> code(const nlohmann::json &body);
std::optional<QString> traceId(const nlohmann::json &body);
std::optional<QString> message(const nlohmann::json &body);
} // namespace envelope

} // namespace orvat
