/*
 * Reads the watermark settings strictly and answers questions about scopes. In fromJson the flags
 * fall back to false, but a bad text, list or version throws, so a policy is returned whole or not
 * at all. applies tests the policy's own scopes, while scopeLabel and orderedScopes work from the
 * fixed scopeTable and need no policy.
 */
#include "post_watermark_policy.h"

#include "app/core/errors/format_exception.h"
#include "app/core/json/api_decoders.h"

#include <cmath>

namespace orvat {

namespace {

bool exactlyTrue(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

QString requiredText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        throw FormatException(QStringLiteral("水印设置缺少字段 %1").arg(QLatin1String(key)));
    return toQString(it->get<std::string>());
}

// Keeps order, duplicates and unknown names as sent; orderedScopes is what filters such a list.
QStringList scopeList(const Json &object)
{
    const auto it = object.find("scopes");
    if (it == object.end() || !it->is_array())
        throw FormatException(QStringLiteral("水印设置的 scopes 必须是字符串数组"));
    QStringList scopes;
    for (const Json &scope : *it) {
        if (!scope.is_string())
            throw FormatException(QStringLiteral("水印设置的 scopes 必须是字符串数组"));
        scopes.append(toQString(scope.get<std::string>()));
    }
    return scopes;
}

qint64 versionOf(const Json &object)
{
    const auto it = object.find("version");
    if (it == object.end() || !it->is_number())
        throw FormatException(QStringLiteral("水印设置的 version 必须是数字"));
    // Integers are taken directly, since a detour through double would lose digits above 2^53.
    if (it->is_number_integer())
        return it->is_number_unsigned() ? qint64(it->get<quint64>()) : it->get<qint64>();
    const double value = it->get<double>();
    // Converting a double outside the qint64 range is undefined, so the bound sits just under
    // 2^63, about 9.22e18. Fractions are then cut toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        throw FormatException(QStringLiteral("水印设置的 version 必须是数字"));
    return qint64(std::trunc(value));
}

} // namespace

PostWatermarkPolicy PostWatermarkPolicy::fromJson(const Json &data)
{
    const Json &object = ApiDecoders::object(data);
    PostWatermarkPolicy policy;
    policy.eligible = exactlyTrue(object, "eligible");
    policy.available = exactlyTrue(object, "available");
    policy.enabled = exactlyTrue(object, "enabled");
    policy.scopes = scopeList(object);
    policy.watermarkText = requiredText(object, "watermark_text");
    policy.token = requiredText(object, "token");
    policy.version = versionOf(object);
    return policy;
}

bool PostWatermarkPolicy::applies(const QString &scope) const
{
    return eligible && enabled && scopes.contains(scope);
}

const QList<PostWatermarkScope> &PostWatermarkPolicy::scopeTable()
{
    // Built once and kept for the life of the program, so the returned reference stays valid.
    static const QList<PostWatermarkScope> table = {
        {QStringLiteral("creator"), QStringLiteral("创作者动态")},
        {QStringLiteral("personal"), QStringLiteral("普通动态")},
        {QStringLiteral("community"), QStringLiteral("社区帖子")},
    };
    return table;
}

QString PostWatermarkPolicy::scopeLabel(const QString &scope)
{
    for (const PostWatermarkScope &entry : scopeTable()) {
        if (entry.id == scope)
            return entry.label;
    }
    return QString();
}

QStringList PostWatermarkPolicy::orderedScopes(const QStringList &selected)
{
    // Walking the table instead of the selection gives both order and uniqueness: community,
    // creator, community becomes creator, community.
    QStringList ordered;
    for (const PostWatermarkScope &entry : scopeTable()) {
        if (selected.contains(entry.id))
            ordered.append(entry.id);
    }
    return ordered;
}

} // namespace orvat
