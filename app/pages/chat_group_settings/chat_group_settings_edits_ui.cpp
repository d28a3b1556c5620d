/*
 * Puts up the bottom sheets in which a group's name, notice and remark are edited, and hands back
 * the accepted text or nothing. The name and notice sheets share one path: showTextSheet opens the
 * sheet with a builder, the builder lays out the frame and its field, and addButtons ties the
 * confirm button to the text controller. The answer travels back as a std::any holding an optional
 * string, so the closing button and the awaiting coroutine must agree on that exact type. The
 * remark goes to the sheet that conversations share.
 */
#include "chat_group_settings_edits_ui.h"

#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/input/orvat_text_controller.h"
#include "app/components/common/overlay/orvat_overlay_surface.h"
#include "app/components/common/overlay/text_input_bottom_sheet.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/pages/conversation_settings/conversation_remark_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

// Fixed height in pixels; a longer notice scrolls inside the field.
constexpr int kNoticeEditorHeight = 140;

QLabel *textLabel(const QString &text, const OrvatTextStyle &style, QWidget *parent,
                  QColor color = OrvatColors::text)
{
    auto *shown = new OrvatLabel(text, parent);
    shown->setFont(style.font());
    QPalette palette = shown->palette();
    palette.setColor(QPalette::WindowText, color);
    shown->setPalette(palette);
    return shown;
}

QPushButton *sheetButton(const QString &text, OrvatButtonVariant variant, const QString &key,
                         QWidget *parent)
{
    auto *pressed = new QPushButton(text, parent);
    pressed->setObjectName(key);
    OrvatTheme::applyButtonVariant(pressed, variant);
    return pressed;
}

// The frame both editors share: title, the field, then "取消" and the confirm
// button, which is enabled only while the text is accepted and closes the
// sheet with the accepted text.
struct SheetFrame
{
    QWidget *content = nullptr;
    QVBoxLayout *column = nullptr;
    // Null until addButtons sets it, so a builder may read it only after that call.
    QPushButton *confirm = nullptr;
};

SheetFrame sheetFrame(QWidget *sheet, const QString &objectName, const QString &title)
{
    SheetFrame frame;
    frame.content = new QWidget(sheet);
    frame.content->setObjectName(objectName);
    frame.column = new QVBoxLayout(frame.content);
    frame.column->setContentsMargins(20, 20, 20, 20);
    frame.column->setSpacing(12);
    frame.column->addWidget(textLabel(title, OrvatTextStyles::titleMedium, frame.content));
    return frame;
}

// Call this last, since the buttons are appended below whatever the column already holds.
// maxLength decides both when confirm is enabled and what a click accepts.
void addButtons(SheetFrame &frame, const QString &keyPrefix, const QString &confirmText,
                OrvatTextController *controller, int maxLength)
{
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *cancel = sheetButton(QStringLiteral("取消"), OrvatButtonVariant::Outlined,
                               keyPrefix + QStringLiteral("_cancel"), frame.content);
    auto *confirm = sheetButton(confirmText, OrvatButtonVariant::Filled,
                                keyPrefix + QStringLiteral("_confirm"), frame.content);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(confirm, 1);
    frame.column->addLayout(buttons);
    frame.confirm = confirm;

    const auto refresh = [confirm, controller, maxLength] {
        confirm->setEnabled(acceptedChatGroupSheetText(controller->text(), maxLength).has_value());
    };
    // The signal is connected only below, so the first state is set by hand; a blank current name
    // opens with confirm disabled.
    refresh();
    QObject::connect(controller, &OrvatTextController::changed, confirm, refresh);
    // Closes without a text, which showTextSheet turns into nothing.
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { popOverlay(cancel); });
    // The text is checked again at the click and sent in its accepted form, not as typed. The
    // explicit optional matters: a bare QString would fail the cast in showTextSheet and look like
    // a cancel.
    QObject::connect(confirm, &QPushButton::clicked, confirm, [confirm, controller, maxLength] {
        if (const auto accepted = acceptedChatGroupSheetText(controller->text(), maxLength))
            popOverlay(confirm, std::optional<QString>(*accepted));
    });
}

QWidget *nameEditor(QWidget *sheet, OrvatTextController *controller)
{
    SheetFrame frame = sheetFrame(sheet, QStringLiteral("edit_chat_group_name_sheet"),
                                  QStringLiteral("修改群昵称"));
    auto *field = new OrvatInputField(orvatInputDecoration(), frame.content);
    QLineEdit *edit = field->lineEdit();
    edit->setObjectName(QStringLiteral("edit_chat_group_name_input"));
    // No hint is shown; the field is named after the sheet.
    edit->setAccessibleName(QStringLiteral("修改群昵称"));
    controller->attach(edit);
    frame.column->addWidget(field);

    auto *counter =
        textLabel(chatGroupNameCounterText(controller->text()), OrvatTextStyles::bodySmall,
                  frame.content, OrvatColors::secondaryText);
    counter->setObjectName(QStringLiteral("edit_chat_group_name_counter"));
    counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The counter is the receiver, so the connection ends with the label and the lambda never
    // touches a deleted one.
    QObject::connect(controller, &OrvatTextController::changed, counter, [counter, controller] {
        counter->setText(chatGroupNameCounterText(controller->text()));
    });
    frame.column->addWidget(counter);

    addButtons(frame, QStringLiteral("edit_chat_group_name"), QStringLiteral("确定"), controller,
               kChatGroupNameMaxLength);
    QPushButton *confirm = frame.confirm;
    // Return goes through the button's own click, so both ways of confirming share one check and
    // one answer.
    QObject::connect(edit, &QLineEdit::returnPressed, confirm, [confirm] {
        if (confirm->isEnabled())
            confirm->click();
    });
    return frame.content;
}

// Same frame as the name sheet, but with a multi-line field, no counter and no confirm on Return,
// which here starts a new line.
QWidget *noticeEditor(QWidget *sheet, OrvatTextController *controller)
{
    SheetFrame frame = sheetFrame(sheet, QStringLiteral("edit_chat_group_notice_sheet"),
                                  QStringLiteral("编辑群公告"));
    auto *edit = new QPlainTextEdit;
    edit->setObjectName(QStringLiteral("edit_chat_group_notice_input"));
    // Without this, Tab would be typed into the notice and could not move the focus on to the
    // buttons.
    edit->setTabChangesFocus(true);
    edit->setFixedHeight(kNoticeEditorHeight);
    auto *field = new OrvatInputField(edit, orvatInputDecoration(QStringLiteral("请输入群公告")),
                                      frame.content);
    controller->attach(edit);
    frame.column->addWidget(field);
    addButtons(frame, QStringLiteral("edit_chat_group_notice"), QStringLiteral("发布"), controller,
               kChatGroupNoticeMaxLength);
    return frame.content;
}

// The raw context is used only before the wait, as the page may be gone when the sheet closes. The
// builder fills the sheet, and initial is the text it starts with.
QCoro::Task<std::optional<QString>> showTextSheet(const QWidget *context,
                                                  TextInputSheetBuilder builder, QString initial)
{
    if (!context)
        co_return std::nullopt;
    TextInputSheetOptions options;
    options.initialText = std::move(initial);
    auto showing =
        showTextInputBottomSheet(context, std::move(builder), OrvatColors::surface, options);
    const std::any answer = co_await std::move(showing);
    // The pointer form of any_cast gives null on an empty or differently typed answer instead of
    // throwing, so a sheet closed without a text ends as nothing.
    if (const auto *text = std::any_cast<std::optional<QString>>(&answer))
        co_return *text;
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> showRemarkSheet(QPointer<QWidget> page, QString current)
{
    if (!page)
        co_return std::nullopt;
    const QWidget *context = page.data();
    co_return co_await showConversationRemarkSheet(
        context, std::move(current), QStringLiteral("修改群备注仅自己可见，更方便识别群聊用途"),
        QStringLiteral("群"), QStringLiteral("edit_chat_group_remark_input"));
}

// Not a coroutine itself: a page already gone gives a null context, which showTextSheet answers
// with nothing.
QCoro::Task<std::optional<QString>> showNameSheetOver(QPointer<QWidget> page, QString current)
{
    const QWidget *context = page.data();
    return showChatGroupNameSheet(context, std::move(current));
}

QCoro::Task<std::optional<QString>> showNoticeSheetOver(QPointer<QWidget> page, QString current)
{
    const QWidget *context = page.data();
    return showChatGroupNoticeSheet(context, std::move(current));
}

} // namespace

QCoro::Task<std::optional<QString>> showChatGroupNameSheet(const QWidget *context,
                                                           QString currentName)
{
    return showTextSheet(context, &nameEditor, std::move(currentName));
}

QCoro::Task<std::optional<QString>> showChatGroupNoticeSheet(const QWidget *context,
                                                             QString currentNotice)
{
    return showTextSheet(context, &noticeEditor, std::move(currentNotice));
}

ChatGroupSettingsEditsUi makeChatGroupSettingsEditsUi(QWidget *page)
{
    // A callback may be called after the page is gone, so it holds a guarded pointer that is
    // looked at only during the call.
    QPointer<QWidget> guarded = page;
    ChatGroupSettingsEditsUi ui;
    ui.editName = [guarded](QString current) { return showNameSheetOver(guarded, current); };
    ui.editNotice = [guarded](QString current) { return showNoticeSheetOver(guarded, current); };
    ui.editRemark = [guarded](QString current) { return showRemarkSheet(guarded, current); };
    return ui;
}

} // namespace orvat
