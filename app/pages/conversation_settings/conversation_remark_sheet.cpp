/*
 * Builds the remark editor, shows it in a bottom sheet and turns whatever closes the sheet into an
 * optional text. The sheet helper is given a builder, which receives the sheet and a text
 * controller and returns the editor; the editor's buttons then close the sheet through popOverlay,
 * with or without a value. That value comes back as a std::any, so the closing side and the
 * reading side must agree on the exact type.
 */
#include "conversation_remark_sheet.h"

#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/input/orvat_text_controller.h"
#include "app/components/common/overlay/orvat_overlay_surface.h"
#include "app/components/common/overlay/text_input_bottom_sheet.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

// The labels, field and buttons are children of the returned widget, which is itself a child of
// the sheet, so the connections made here end when those widgets are destroyed.
QWidget *remarkEditor(QWidget *sheet, OrvatTextController *controller, const QString &description,
                      const QString &noun, const QString &fieldKey)
{
    auto *content = new QWidget(sheet);
    content->setObjectName(QStringLiteral("conversation_remark_sheet"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    auto *title = new OrvatLabel(QStringLiteral("修改") + noun + QStringLiteral("备注"), content);
    title->setFont(OrvatTextStyles::titleMedium.font());
    column->addWidget(title);

    auto *field = new OrvatInputField(
        orvatInputDecoration(QStringLiteral("请输入") + noun + QStringLiteral("备注")), content);
    QLineEdit *edit = field->lineEdit();
    edit->setObjectName(fieldKey);
    edit->setMaxLength(kConversationRemarkMaxLength);
    controller->attach(edit);
    column->addWidget(field);

    auto *hint = new OrvatLabel(description, content);
    hint->setWordWrap(true);
    hint->setFont(OrvatTextStyles::bodySmall.font());
    QPalette palette = hint->palette();
    palette.setColor(QPalette::WindowText, OrvatColors::secondaryText);
    hint->setPalette(palette);
    column->addWidget(hint);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *cancel = new QPushButton(QStringLiteral("取消"), content);
    cancel->setObjectName(QStringLiteral("conversation_remark_cancel"));
    OrvatTheme::applyButtonVariant(cancel, OrvatButtonVariant::Outlined);
    auto *confirm = new QPushButton(QStringLiteral("确定"), content);
    confirm->setObjectName(QStringLiteral("conversation_remark_confirm"));
    OrvatTheme::applyButtonVariant(confirm, OrvatButtonVariant::Filled);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(confirm, 1);
    column->addLayout(buttons);

    // The popped value has to be a std::optional<QString>: a bare QString would fail the any_cast
    // in showConversationRemarkSheet and read as a cancel. Input of only spaces trims to an empty
    // text, which still counts as confirmed.
    const auto done = [confirm, controller] {
        popOverlay(confirm, std::optional<QString>(controller->text().trimmed()));
    };
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { popOverlay(cancel); });
    QObject::connect(confirm, &QPushButton::clicked, confirm, done);
    QObject::connect(edit, &QLineEdit::returnPressed, confirm, done);
    return content;
}

} // namespace

QCoro::Task<std::optional<QString>>
showConversationRemarkSheet(const QWidget *context, QString initialText, QString description,
                            QString noun, QString fieldKey)
{
    TextInputSheetOptions options;
    // Cuts the prefill to the field's own limit, so a remark of 70 units starts out as its first
    // 64.
    options.initialText = initialText.left(kConversationRemarkMaxLength);
    // Captures the texts by value, so the builder holds no references into this coroutine's frame.
    TextInputSheetBuilder builder = [description, noun, fieldKey](QWidget *sheet,
                                                                  OrvatTextController *controller) {
        return remarkEditor(sheet, controller, description, noun, fieldKey);
    };
    auto showing =
        showTextInputBottomSheet(context, std::move(builder), OrvatColors::surface, options);
    const std::any answer = co_await std::move(showing);
    // Cancelling pops no value, so this cast gives null and the result is nullopt, which callers
    // can tell from a confirmed empty text.
    if (const auto *text = std::any_cast<std::optional<QString>>(&answer))
        co_return *text;
    co_return std::nullopt;
}

} // namespace orvat
