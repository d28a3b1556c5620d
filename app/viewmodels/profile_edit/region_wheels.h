#pragma once

#include "app/models/mine/china_region_catalog.h"
#include "app/models/mine/mine_profile.h"

#include <QStringList>
#include <memory>
#include <optional>

namespace orvat {

// The province, city and district columns of the region sheet over the
// catalogue. Each starts at the current region's code, or at its first entry
// when the code is not there; turning a column moves the ones after it back
// to their first entries.
class RegionWheels
{
public:
    RegionWheels(std::shared_ptr<const ChinaRegionCatalog> catalog,
                 const std::optional<MineRegion> &current);

    const QStringList &provinceLabels() const { return m_provinceLabels; }
    QStringList cityLabels() const;
    QStringList districtLabels() const;
    int provinceIndex() const { return m_province; }
    int cityIndex() const { return m_city; }
    int districtIndex() const { return m_district; }

    void setProvinceIndex(int index);
    void setCityIndex(int index);
    void setDistrictIndex(int index);

    // The chosen province with its city and district; a part the catalogue
    // lacks (a province without cities, a city without districts) is empty.
    MineRegion selectedRegion() const;

private:
    const QList<ChinaRegionNode> &cities() const;
    const QList<ChinaRegionNode> &districts() const;

    std::shared_ptr<const ChinaRegionCatalog> m_catalog;
    QStringList m_provinceLabels;
    int m_province = 0;
    int m_city = 0;
    int m_district = 0;
};

} // namespace orvat
