/*
 * Builds the tree of provinces, cities and districts in memory and answers two kinds of question
 * from it: the whole tree as JSON, and whether three codes form one path through it. Both go
 * through chinaRegions, which builds the small and the full catalogue once and hands out
 * references to them. regionPath returns pointers into those lists, so the lists must never be
 * changed after they are built.
 */
#include "china_regions.h"

namespace orvat::standin {

namespace {

// Leaving out the children makes a leaf: a district, or a city without districts, which regionPath
// treats specially.
RegionNode node(const char *code, const char *name, QList<RegionNode> children = {})
{
    return {QString::fromUtf8(code), QString::fromUtf8(name), std::move(children)};
}

QList<RegionNode> realPlaces()
{
    return {
        node("110000", "北京市",
             {node("110100", "北京市",
                   {node("110101", "东城区"), node("110102", "西城区"), node("110105", "朝阳区"),
                    node("110108", "海淀区")})}),
        node("310000", "上海市",
             {node("310100", "上海市", {node("310101", "黄浦区"), node("310104", "徐汇区")})}),
        node("330000", "浙江省",
             {node("330100", "杭州市", {node("330102", "上城区"), node("330106", "西湖区")})}),
        node("440000", "广东省",
             {node("440100", "广州市", {node("440104", "越秀区"), node("440106", "天河区")}),
              node("440300", "深圳市", {node("440304", "福田区"), node("440305", "南山区")}),
              // Prefecture-level, with towns and no districts.
              node("441900", "东莞市")}),
    };
}

QList<RegionNode> fullSizePlaces()
{
    // Starts from the 4 real provinces, so the loop adds 30 and p runs from 50 to 79. Adding more
    // real places means fewer generated ones, as the total stays at 34.
    QList<RegionNode> provinces = realPlaces();
    // Codes 50..79 are free of the real ones above.
    for (int p = 50; provinces.size() < 34; ++p) {
        RegionNode province{QStringLiteral("%10000").arg(p), QStringLiteral("示例省%1").arg(p), {}};
        for (int c = 1; c <= 11; ++c) {
            RegionNode city{QStringLiteral("%1%200").arg(p).arg(c, 2, 10, QLatin1Char('0')),
                            QStringLiteral("示例省%1第%2市").arg(p).arg(c),
                            {}};
            // City and district numbers are padded to two digits, so p = 50, c = 3, d = 7 gives
            // the district code 500307.
            for (int d = 1; d <= 9; ++d)
                city.children.append(
                    {QStringLiteral("%1%2%3").arg(p).arg(c, 2, 10, QLatin1Char('0')).arg(d, 2, 10,
                                                                                        QLatin1Char('0')),
                     QStringLiteral("第%1区").arg(d),
                     {}});
            province.children.append(std::move(city));
        }
        provinces.append(std::move(province));
    }
    return provinces;
}

// Calls itself for each level of the tree. A leaf gets an empty children array, so the key is
// present at every depth.
OrderedJson nodeJson(const RegionNode &node)
{
    OrderedJson json = OrderedJson::object();
    json["code"] = toStdString(node.code);
    json["name"] = toStdString(node.name);
    OrderedJson children = OrderedJson::array();
    for (const RegionNode &child : node.children)
        children.push_back(nodeJson(child));
    json["children"] = std::move(children);
    return json;
}

// Searches one level only, which is what ties a city to its province. The result points into the
// caller's list and is valid only while that list lives unchanged.
const RegionNode *find(const QList<RegionNode> &nodes, const QString &code)
{
    for (const RegionNode &node : nodes) {
        if (node.code == code)
            return &node;
    }
    return nullptr;
}

} // namespace

const QList<RegionNode> &chinaRegions(bool fullSize)
{
    // Both lists are built on the first call, whichever size is asked for, and then last until the
    // program ends.
    static const QList<RegionNode> small = realPlaces();
    static const QList<RegionNode> full = fullSizePlaces();
    return fullSize ? full : small;
}

OrderedJson chinaRegionsJson(bool fullSize)
{
    OrderedJson json = OrderedJson::object();
    json["version"] = fullSize ? "2024-full" : "2024-demo";
    json["scope"] = "china_mainland";
    OrderedJson provinces = OrderedJson::array();
    for (const RegionNode &province : chinaRegions(fullSize))
        provinces.push_back(nodeJson(province));
    json["provinces"] = std::move(provinces);
    return json;
}

std::optional<RegionPath> regionPath(bool fullSize, const QString &province, const QString &city,
                                     const QString &district)
{
    RegionPath path;
    path.province = find(chinaRegions(fullSize), province);
    if (!path.province)
        return std::nullopt;
    path.city = find(path.province->children, city);
    if (!path.city)
        return std::nullopt;
    // A city without districts accepts only an empty district: 440000, 441900 and "" give a path
    // whose district stays null, while any district code there is refused.
    if (path.city->children.isEmpty())
        return district.isEmpty() ? std::optional<RegionPath>(path) : std::nullopt;
    // An empty district finds no node here, so a city that has districts cannot be chosen without
    // one.
    path.district = find(path.city->children, district);
    if (!path.district)
        return std::nullopt;
    return path;
}

} // namespace orvat::standin
