/*
 * Reads ids and page sizes from the query and the path as decimal numbers. The readers go through
 * decimal, which reports bad text as nothing; they turn that into a refusal, while an absent query
 * value stays distinct from a bad one.
 */
#include "query_values.h"

#include "http/api_error.h"

#include <QRegularExpression>

namespace orvat::standin {

namespace {
std::optional<qint64> decimal(const QString &text, bool allowZero)
{
    // At most 18 digits stay below the qint64 limit of about 9.2e18, so toLongLong cannot
    // overflow.
    static const QRegularExpression positive(QStringLiteral("^[1-9][0-9]{0,17}$"));
    if (allowZero && text == QLatin1String("0"))
        return 0;
    if (!positive.match(text).hasMatch())
        return std::nullopt;
    return text.toLongLong();
}
} // namespace

std::optional<qint64> queryId(const Request &request, const QString &key, bool allowZero)
{
    const auto value = request.queryValue(key);
    if (!value)
        return std::nullopt;
    const auto id = decimal(*value, allowZero);
    if (!id)
        throw ApiError::invalidParameter(QStringLiteral("查询参数 %1 无效").arg(key));
    return id;
}

qint64 pathId(const QString &segment)
{
    const auto id = decimal(segment, false);
    if (!id)
        throw ApiError::invalidParameter(QStringLiteral("路径中的编号无效"));
    return *id;
}

int queryLimit(const Request &request, int max)
{
    const auto limit = queryId(request, QStringLiteral("limit"), false);
    if (!limit)
        return max;
    // Compared as qint64, before the cast to int could cut off high bits.
    if (*limit > max)
        throw ApiError::invalidParameter(QStringLiteral("查询参数 limit 无效"));
    return static_cast<int>(*limit);
}

} // namespace orvat::standin
