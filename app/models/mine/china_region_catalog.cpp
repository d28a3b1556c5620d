#include "china_region_catalog.h"

#include "app/core/errors/format_exception.h"

namespace orvat {

namespace {

[[noreturn]] void throwNotText(const char *record, const char *key)
{
    throw JsonTypeError(
        QStringLiteral("%1.%2 必须是文本").arg(QLatin1String(record), QLatin1String(key)));
}

QString textOf(JsonReader &value, const char *key, const char *record)
{
    if (value.peek() != JsonReader::Kind::String)
        throwNotText(record, key);
    return value.readString();
}

QList<ChinaRegionNode> nodesFrom(JsonReader &list);

// Members in any order; unknown ones are skipped.
ChinaRegionNode nodeFrom(JsonReader &value)
{
    if (value.peek() != JsonReader::Kind::Object)
        throw JsonTypeError(QStringLiteral("region 必须是对象"));
    ChinaRegionNode node;
    bool hasCode = false;
    bool hasName = false;
    value.beginObject();
    std::string key;
    while (value.nextMember(key)) {
        if (key == "code") {
            node.code = textOf(value, "code", "region");
            hasCode = true;
        } else if (key == "name") {
            node.name = textOf(value, "name", "region");
            hasName = true;
        } else if (key == "children") {
            node.children = nodesFrom(value);
        } else {
            value.skipValue();
        }
    }
    if (!hasCode)
        throwNotText("region", "code");
    if (!hasName)
        throwNotText("region", "name");
    return node;
}

// A value that is no list is no children.
QList<ChinaRegionNode> nodesFrom(JsonReader &list)
{
    QList<ChinaRegionNode> nodes;
    if (list.peek() != JsonReader::Kind::Array) {
        list.skipValue();
        return nodes;
    }
    list.beginArray();
    while (list.nextElement())
        nodes.append(nodeFrom(list));
    return nodes;
}

} // namespace

ChinaRegionCatalog ChinaRegionCatalog::read(JsonReader &data)
{
    if (data.peek() != JsonReader::Kind::Object)
        throw JsonTypeError(QStringLiteral("地区数据必须是对象"));
    ChinaRegionCatalog catalog;
    bool hasVersion = false;
    bool hasScope = false;
    data.beginObject();
    std::string key;
    while (data.nextMember(key)) {
        if (key == "version") {
            catalog.version = textOf(data, "version", "catalog");
            hasVersion = true;
        } else if (key == "scope") {
            catalog.scope = textOf(data, "scope", "catalog");
            hasScope = true;
        } else if (key == "provinces") {
            catalog.provinces = nodesFrom(data);
        } else {
            data.skipValue();
        }
    }
    if (!hasVersion)
        throwNotText("catalog", "version");
    if (!hasScope)
        throwNotText("catalog", "scope");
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
