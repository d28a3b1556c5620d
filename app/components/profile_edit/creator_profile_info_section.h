#pragma once

#include "framework/state/provider_container.h"

#include <QWidget>
#include <optional>

namespace orvat {

class MineSettingRow;

// The profile editor's creator card "UP主创作信息": the certified name (from
// the creator settings), the level and the tags, read only.
class CreatorProfileInfoSection : public QWidget
{
    Q_OBJECT
public:
    explicit CreatorProfileInfoSection(ProviderContainer &container, QWidget *parent = nullptr);

    void setLevel(const std::optional<QString> &level);

    MineSettingRow *nameRow() const { return m_name; }
    MineSettingRow *levelRow() const { return m_level; }
    MineSettingRow *tagsRow() const { return m_tags; }

private:
    void refresh();

    ProviderContainer &m_container;
    ProviderSubscription m_settings;
    MineSettingRow *m_name = nullptr;
    MineSettingRow *m_level = nullptr;
    MineSettingRow *m_tags = nullptr;
};

} // namespace orvat
