#include "china_region_catalog.h"

#include "app/core/errors/format_exception.h"

namespace orvat {

namespace {

QString requiredText(const Json &object, const char *key, const char *record)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        throw JsonTypeError(
            QStringLiteral("%1.%2 必须是文本").arg(QLatin1String(record), QLatin1String(key)));
    return toQString(it->get_ref<const std::string &>());
}

QList<ChinaRegionNode> nodesFrom(const Json &object)
{
    QList<ChinaRegionNode> nodes;
    const auto it = object.find("children");
    if (it == object.end() || !it->is_array())
        return nodes;
    nodes.reserve(qsizetype(it->size()));
    for (const Json &child : *it) {
        if (!child.is_object())
            throw JsonTypeError(QStringLiteral("region 必须是对象"));
        ChinaRegionNode node;
        node.code = requiredText(child, "code", "region");
        node.name = requiredText(child, "name", "region");
        node.children = nodesFrom(child);
        nodes.append(std::move(node));
    }
    return nodes;
}

} // namespace

ChinaRegionCatalog ChinaRegionCatalog::fromJson(const Json &data)
{
    if (!data.is_object())
        throw JsonTypeError(QStringLiteral("地区数据必须是对象"));
    ChinaRegionCatalog catalog;
    catalog.version = requiredText(data, "version", "catalog");
    catalog.scope = requiredText(data, "scope", "catalog");
    const auto provinces = data.find("provinces");
    if (provinces != data.end() && provinces->is_array()) {
        catalog.provinces.reserve(qsizetype(provinces->size()));
        for (const Json &province : *provinces) {
            if (!province.is_object())
                throw JsonTypeError(QStringLiteral("region 必须是对象"));
            ChinaRegionNode node;
            node.code = requiredText(province, "code", "region");
            node.name = requiredText(province, "name", "region");
            node.children = nodesFrom(province);
            catalog.provinces.append(std::move(node));
        }
    }
    return catalog;
}

qsizetype indexOfRegion(const QList<ChinaRegionNode> &nodes, const QString &code)
{
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        if (nodes[i].code == code)
            return i;
    }
    return -1;
}

} // namespace orvat
