/*
 * Asks for a place name and whether to show it, in a bottom sheet with a text field. The picker
 * edits through the sheet's text controller and keeps the switch value in its row. confirm() joins
 * the two into a PublishLocationSelection and closes the sheet with it, and
 * showPublishLocationPicker() unpacks that for the caller.
 */
#include "publish_location_picker.h"

#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/input/orvat_text_controller.h"
#include "app/components/common/overlay/orvat_overlay_surface.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/text_input_bottom_sheet.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/mine/mine_setting_switch_row.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

PublishLocationPicker::PublishLocationPicker(OrvatTextController *controller, bool showLocation,
                                             QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("publish-location-picker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    auto *title = new OrvatLabel(QStringLiteral("添加位置"), this);
    title->setFont(OrvatTextStyles::titleMedium.font());
    column->addWidget(title);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("publish-location-field"));
    // QLineEdit counts UTF-16 units, so an emoji outside the basic plane uses up two of the 100.
    m_field->setMaxLength(maxLength);
    // The controller is borrowed from the sheet, which hands it to the builder below; the picker
    // doesn't own it.
    controller->attach(m_field);
    column->addWidget(new OrvatInputField(
        m_field, orvatInputDecoration(QStringLiteral("例如：杭州·西湖")), this));
    connect(m_field, &QLineEdit::returnPressed, this, [this] { confirm(); });

    m_switch = new MineSettingSwitchRow(QStringLiteral("在动态中展示位置"), showLocation, {}, this);
    m_switch->setObjectName(QStringLiteral("publish-location-show"));
    m_switch->setSubtitle(QStringLiteral("关闭后仅随本次发布保存，不对外展示"));
    // Writes the new value back into the row, which is where confirm() reads it; the picker holds
    // no copy.
    m_switch->setOnChanged([this](bool value) { m_switch->setValue(value); });
    column->addWidget(m_switch);

    auto *ok = new QPushButton(QStringLiteral("确认"), this);
    ok->setObjectName(QStringLiteral("publish-location-confirm"));
    OrvatTheme::applyButtonVariant(ok, OrvatButtonVariant::Filled);
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    column->addWidget(ok);
}

// Shared by the Enter key and the button. Trimming comes before the test, so a text of spaces
// alone is refused and " 西湖 " is answered as "西湖".
void PublishLocationPicker::confirm()
{
    const QString text = m_field->text().trimmed();
    if (text.isEmpty()) {
        OrvatToast::show(this, QStringLiteral("请输入位置"));
        return;
    }
    popOverlay(this, PublishLocationSelection{text, m_switch->value()});
}

// Serves both adding and changing: text and showLocation set what the sheet starts with. Nullopt
// means that the context was gone or the sheet closed without confirming, so the caller can leave
// its present location as it is.
QCoro::Task<std::optional<PublishLocationSelection>>
showPublishLocationPicker(QPointer<QWidget> context, QString text, bool showLocation)
{
    if (!context)
        co_return std::nullopt;
    // Captures showLocation by value, as the builder is handed over to the sheet and may be called
    // after this statement.
    TextInputSheetBuilder builder = [showLocation](QWidget *sheet,
                                                   OrvatTextController *controller) {
        return new PublishLocationPicker(controller, showLocation, sheet);
    };
    TextInputSheetOptions options;
    options.initialText = text;
    const QWidget *at = context.data();
    auto showing = showTextInputBottomSheet(at, std::move(builder), OrvatColors::surface, options);
    const std::any answer = co_await std::move(showing);
    // Null for an empty or differently typed answer, which then becomes nullopt.
    if (const auto *selection = std::any_cast<PublishLocationSelection>(&answer))
        co_return *selection;
    co_return std::nullopt;
}

} // namespace orvat
