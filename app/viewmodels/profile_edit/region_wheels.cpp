/*
 * Three dependent columns are kept as plain indexes into a shared, read-only catalogue tree. The
 * city list is looked up through the province index and the district list through the city index,
 * so a parent index must be settled before its children are read. Setters clamp their input and
 * reset the columns below, and selectedRegion() turns the indexes back into codes and names.
 */
#include "region_wheels.h"

#include <algorithm>

namespace orvat {

namespace {

// One static list lets cities() and districts() return a reference that stays valid when there is
// no parent node.
const QList<ChinaRegionNode> &noNodes()
{
    static const QList<ChinaRegionNode> empty;
    return empty;
}

int indexOfCode(const QList<ChinaRegionNode> &nodes, const QString &code)
{
    if (code.isEmpty())
        return 0;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        if (nodes[i].code == code)
            return int(i);
    }
    return 0;
}

QStringList namesOf(const QList<ChinaRegionNode> &nodes)
{
    QStringList names;
    names.reserve(nodes.size());
    for (const ChinaRegionNode &node : nodes)
        names << node.name;
    return names;
}

int clampIndex(int index, qsizetype count)
{
    // An empty list is handled first because std::clamp with an upper bound of -1 would be
    // undefined; with 3 entries, 7 becomes 2.
    return count <= 0 ? 0 : std::clamp(index, 0, int(count) - 1);
}

} // namespace

RegionWheels::RegionWheels(std::shared_ptr<const ChinaRegionCatalog> catalog,
                           const std::optional<MineRegion> &current)
    : m_catalog(std::move(catalog))
{
    // An empty catalogue stands in for null, so the other methods can dereference m_catalog
    // unchecked.
    if (!m_catalog)
        m_catalog = std::make_shared<const ChinaRegionCatalog>();
    m_provinceLabels = namesOf(m_catalog->provinces);
    if (!current)
        return;
    // Order matters: cities() depends on m_province and districts() on both earlier indexes.
    m_province = indexOfCode(m_catalog->provinces, current->provinceCode);
    m_city = indexOfCode(cities(), current->cityCode);
    m_district = indexOfCode(districts(), current->districtCode);
}

const QList<ChinaRegionNode> &RegionWheels::cities() const
{
    const QList<ChinaRegionNode> &provinces = m_catalog->provinces;
    return m_province < provinces.size() ? provinces[m_province].children : noNodes();
}

const QList<ChinaRegionNode> &RegionWheels::districts() const
{
    const QList<ChinaRegionNode> &inProvince = cities();
    return m_city < inProvince.size() ? inProvince[m_city].children : noNodes();
}

QStringList RegionWheels::cityLabels() const
{
    return namesOf(cities());
}

QStringList RegionWheels::districtLabels() const
{
    return namesOf(districts());
}

void RegionWheels::setProvinceIndex(int index)
{
    m_province = clampIndex(index, m_catalog->provinces.size());
    m_city = 0;
    m_district = 0;
}

void RegionWheels::setCityIndex(int index)
{
    m_city = clampIndex(index, cities().size());
    m_district = 0;
}

void RegionWheels::setDistrictIndex(int index)
{
    m_district = clampIndex(index, districts().size());
}

MineRegion RegionWheels::selectedRegion() const
{
    MineRegion region;
    const QList<ChinaRegionNode> &provinces = m_catalog->provinces;
    // Index 0 is also the value for an empty list, so each level is compared with its size before
    // it is read.
    if (m_province >= provinces.size())
        return region;
    region.provinceCode = provinces[m_province].code;
    region.provinceName = provinces[m_province].name;
    if (m_city < cities().size()) {
        region.cityCode = cities()[m_city].code;
        region.cityName = cities()[m_city].name;
    }
    if (m_district < districts().size()) {
        region.districtCode = districts()[m_district].code;
        region.districtName = districts()[m_district].name;
    }
    return region;
}

} // namespace orvat
