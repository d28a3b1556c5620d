#include "china_region_catalog.h"

#include "app/core/errors/format_exception.h"

namespace orvat {

namespace {

[[noreturn]] void throwNotText(const char *record, const char *key)
{
    throw JsonTypeError(
        QStringLiteral("%1.%2 必须是文本").arg(QLatin1String(record), QLatin1String(key)));
}

QString textOf(const Json &value, const char *key, const char *record)
{
    if (!value.is_string())
        throwNotText(record, key);
    return toQString(value.get_ref<const std::string &>());
}

QString requiredText(const Json &object, const char *key, const char *record)
{
    const auto it = object.find(key);
    if (it == object.end())
        throwNotText(record, key);
    return textOf(*it, key, record);
}

QList<ChinaRegionNode> nodesFrom(const Json &list);

// One walk over the node's members instead of a lookup per key: the catalogue
// holds thousands of nodes, and the walk halves the time of reading it.
ChinaRegionNode nodeFrom(const Json &value)
{
    if (!value.is_object())
        throw JsonTypeError(QStringLiteral("region 必须是对象"));
    ChinaRegionNode node;
    bool hasCode = false;
    bool hasName = false;
    for (const auto &[key, member] : value.get_ref<const Json::object_t &>()) {
        if (key == "code") {
            node.code = textOf(member, "code", "region");
            hasCode = true;
        } else if (key == "name") {
            node.name = textOf(member, "name", "region");
            hasName = true;
        } else if (key == "children") {
            node.children = nodesFrom(member);
        }
    }
    if (!hasCode)
        throwNotText("region", "code");
    if (!hasName)
        throwNotText("region", "name");
    return node;
}

// An empty list, or a value that is no list, is no children.
QList<ChinaRegionNode> nodesFrom(const Json &list)
{
    QList<ChinaRegionNode> nodes;
    if (!list.is_array() || list.empty())
        return nodes;
    nodes.reserve(qsizetype(list.size()));
    for (const Json &child : list)
        nodes.append(nodeFrom(child));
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
    if (provinces != data.end())
        catalog.provinces = nodesFrom(*provinces);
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
