/*
 * Reads the region tree in one forward pass over the reader. readRecord() handles both the
 * catalogue and a region, told apart by a RecordShape; for the list member it calls nodesFrom(),
 * which reads each element through nodeFrom() and so comes back to readRecord(). The recursion
 * goes as deep as the data nests. Each member's value must be read or skipped before the next
 * member is asked for.
 */
#include "china_region_catalog.h"

#include "app/core/errors/format_exception.h"

namespace orvat {

namespace {

[[noreturn]] void throwNotText(const char *record, const char *key)
{
    throw JsonTypeError(
        QStringLiteral("%1.%2 必须是文本").arg(QLatin1String(record), QLatin1String(key)));
}

// The kind is checked before reading so that the error names the place, as in "region.code 必须是文本".
QString textOf(JsonReader &value, const char *key, const char *record)
{
    if (value.peek() != JsonReader::Kind::String)
        throwNotText(record, key);
    return value.readString();
}

// Declared early because readRecord() and nodesFrom() call each other.
QList<ChinaRegionNode> nodesFrom(JsonReader &list);

// A record of two required texts and one list of regions; its members come in
// any order and unknown ones are skipped.
struct RecordShape
{
    const char *record;
    const char *notObject;
    const char *firstKey;
    const char *secondKey;
    const char *listKey;
};

void readRecord(JsonReader &value, const RecordShape &shape, QString &first, QString &second,
                QList<ChinaRegionNode> &list)
{
    if (value.peek() != JsonReader::Kind::Object)
        throw JsonTypeError(QString::fromUtf8(shape.notObject));
    // Flags, because an empty text is a valid value and could not be told from a missing member.
    bool hasFirst = false;
    bool hasSecond = false;
    value.beginObject();
    std::string key;
    while (value.nextMember(key)) {
        if (key == shape.firstKey) {
            first = textOf(value, shape.firstKey, shape.record);
            hasFirst = true;
        } else if (key == shape.secondKey) {
            second = textOf(value, shape.secondKey, shape.record);
            hasSecond = true;
        } else if (key == shape.listKey) {
            list = nodesFrom(value);
        } else {
            value.skipValue();
        }
    }
    // Members come in any order, so absence is known only after the object ends. It gives the same
    // error as a value that is not a text.
    if (!hasFirst)
        throwNotText(shape.record, shape.firstKey);
    if (!hasSecond)
        throwNotText(shape.record, shape.secondKey);
}

ChinaRegionNode nodeFrom(JsonReader &value)
{
    static constexpr RecordShape shape{"region", "region 必须是对象", "code", "name",
                                       "children"};
    ChinaRegionNode node;
    readRecord(value, shape, node.code, node.name, node.children);
    return node;
}

// A value that is no list is no children.
QList<ChinaRegionNode> nodesFrom(JsonReader &list)
{
    QList<ChinaRegionNode> nodes;
    // The value still has to be skipped, or the reader would stay in front of it when the caller
    // asks for the next member.
    if (list.peek() != JsonReader::Kind::Array) {
        list.skipValue();
        return nodes;
    }
    list.beginArray();
    // An element that is not an object is not dropped: it throws and ends the whole reading.
    while (list.nextElement())
        nodes.append(nodeFrom(list));
    return nodes;
}

} // namespace

ChinaRegionCatalog ChinaRegionCatalog::read(JsonReader &data)
{
    static constexpr RecordShape shape{"catalog", "地区数据必须是对象", "version", "scope",
                                       "provinces"};
    ChinaRegionCatalog catalog;
    readRecord(data, shape, catalog.version, catalog.scope, catalog.provinces);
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
