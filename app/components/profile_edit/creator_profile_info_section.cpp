/*
 * Builds a card of three read-only rows and keeps two of them in step with the creator settings
 * provider. Both the value and the error callback lead to refresh(), which reads the provider
 * again and rewrites the name and tags. The level does not come from those settings: it holds a
 * placeholder until the owner calls setLevel(), and refresh() leaves it alone.
 */
#include "creator_profile_info_section.h"

#include "app/components/common/text/orvat_label.h"
#include "app/components/mine/mine_card_divider.h"
#include "app/components/mine/mine_section_card.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/constants/orvat_text_styles.h"
#include "app/viewmodels/creator_settings/creator_settings_view_model.h"
#include "creator_profile_info.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvat {

CreatorProfileInfoSection::CreatorProfileInfoSection(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("edit-profile-creator-card"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *heading = new OrvatLabel(QStringLiteral("UP主创作信息"), this);
    heading->setFont(orvatFont(14, 600));
    column->addWidget(heading);
    // The title goes through fromUtf8 because it holds Chinese text; the key is plain ASCII, so
    // fromLatin1 is enough.
    const auto readOnly = [](const char *title, const char *key) {
        MineSettingRowOptions options;
        options.showChevron = false;
        auto *row = new MineSettingRow(QString::fromUtf8(title), options);
        row->setObjectName(QString::fromLatin1(key));
        return row;
    };
    m_name = readOnly("认证名称", "edit-profile-creator-name");
    m_level = readOnly("UP主等级", "edit-profile-creator-level");
    m_tags = readOnly("个人标签", "edit-profile-creator-tags");
    MineSectionCardStyle style;
    style.padding = QMargins(0, 4, 0, 4);
    column->addWidget(new MineSectionCard(
        {m_name, new MineCardDivider, m_level, new MineCardDivider, m_tags}, style, this));
    // Shows the placeholder for a missing level until setLevel() brings one.
    m_level->setValue(creatorLevelLabel(std::nullopt));

    QPointer<CreatorProfileInfoSection> self(this);
    // The subscription is kept in a member so that it lasts as long as the section; the QPointer
    // covers a callback that comes after the widget is gone.
    m_settings = m_container.listen(
        creatorSettingsViewModelProvider,
        [self](const AsyncValue<CreatorSettings> &) {
            if (self)
                self->refresh();
        },
        [self](std::exception_ptr) {
            if (self)
                self->refresh();
        });
    // Fills the rows from the present state without waiting for the first change.
    refresh();
}

void CreatorProfileInfoSection::setLevel(const std::optional<QString> &level)
{
    m_level->setValue(creatorLevelLabel(level));
}

void CreatorProfileInfoSection::refresh()
{
    const AsyncValue<CreatorSettings> &settings =
        m_container.read(creatorSettingsViewModelProvider);
    const CreatorSettings *value = settings.valueOrNull();
    // The loading text needs both no value and a load in progress, so a reload that still carries
    // a value goes on showing its name. An error without a value falls to the other branch and
    // shows the same text as a blank name.
    if (!value && settings.isLoading()) {
        m_name->setValue(QStringLiteral("加载中…"));
    } else {
        const QString name = value ? value->certificationName.trimmed() : QString();
        m_name->setValue(name.isEmpty() ? QStringLiteral("暂未获取") : name);
    }
    // Stays empty without a value, so the tags row shows its placeholder during loading and after
    // an error alike.
    QStringList tags;
    if (value) {
        for (const CreatorInterest &interest : value->mainInterests)
            tags.append(interest.name);
    }
    m_tags->setValue(creatorTagsText(tags));
}

} // namespace orvat
