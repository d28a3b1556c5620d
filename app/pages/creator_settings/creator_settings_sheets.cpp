/*
 * Builds three modal choices as coroutines that share one shape: fill a content widget, wrap it in
 * a bottom sheet, wire the buttons to close it, then wait for the answer. The answer travels as a
 * std::any: Confirm closes with a typed value, while Cancel closes with none, which the caller
 * sees as nullopt. The type put into close() must be exactly the type the any_cast after the wait
 * asks for. Button handlers reach the sheet through a QPointer, so a click on a sheet that is
 * already gone does nothing.
 */
#include "creator_settings_sheets.h"

#include "app/components/common/layout/wrap_layout.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/mine/mine_compact_switch.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvat {

namespace {

// A choice row: label, subtitle and a check on the chosen one; a check box
// for assistive technology whose state follows the choice.
QPushButton *choiceRow(const CreatorChoiceOption &option, QWidget *parent)
{
    auto *row = new QPushButton(parent);
    row->setObjectName(option.key);
    row->setCheckable(true);
    // Exclusivity works among siblings with the same parent, so all rows must be created directly
    // on the same content widget. Checking one then unchecks the previous one, and clicking the
    // checked row can't clear it.
    row->setAutoExclusive(true);
    row->setCursor(Qt::PointingHandCursor);
    // A subtitle adds a second line to the button text, hence the taller minimum.
    row->setMinimumHeight(option.subtitle.isEmpty() ? 48 : 60);
    row->setText(option.subtitle.isEmpty() ? option.label
                                           : option.label + QLatin1Char('\n') + option.subtitle);
    row->setAccessibleName(option.label);
    row->setAccessibleDescription(option.subtitle);
    row->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; border: 1px solid %1; "
                       "border-radius: 10px; background: %2; color: %3; }"
                       "QPushButton:checked { border-color: %4; background: %5; color: %4; "
                       "font-weight: 600; }")
            .arg(OrvatColors::outline.name(), OrvatColors::surface.name(), OrvatColors::text.name(),
                 OrvatColors::brand.name(), OrvatColors::brandTint.name()));
    return row;
}

// Hands the two buttons back through `cancel` and `confirm`, which are written without a check and
// so must not be null. The box owns both buttons; the caller only connects them. Equal stretch
// gives them equal shares of the width.
QWidget *buttons(QWidget *parent, QPushButton **cancel, QPushButton **confirm,
                 const QString &confirmText = QStringLiteral("确定"))
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(12);
    *cancel = new QPushButton(QStringLiteral("取消"), box);
    OrvatTheme::applyButtonVariant(*cancel, OrvatButtonVariant::Outlined);
    *confirm = new QPushButton(confirmText, box);
    OrvatTheme::applyButtonVariant(*confirm, OrvatButtonVariant::Filled);
    row->addWidget(*cancel, 1);
    row->addWidget(*confirm, 1);
    return box;
}

} // namespace

// Returns the value of the picked option, not its label or key. The arguments are taken by value
// because the coroutine is suspended while the sheet is open and references could dangle by then.
QCoro::Task<std::optional<QString>> showCreatorChoiceSheet(QWidget *context, QString title,
                                                           QList<CreatorChoiceOption> options,
                                                           QString current)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("creator-choice-sheet"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addWidget(orvatTextLabel(title, OrvatTextStyles::titleMedium, content));
    // Shared by the row handlers and Confirm, and seeded with `current`, so confirming without a
    // click returns the current value. With current "a", a click on the row for "b" only changes
    // this string; nothing reaches the caller until Confirm.
    auto chosen = std::make_shared<QString>(current);
    for (const CreatorChoiceOption &option : options) {
        QPushButton *row = choiceRow(option, content);
        // If `current` matches no option, no row starts out checked.
        row->setChecked(option.value == current);
        const QString value = option.value;
        QObject::connect(row, &QPushButton::clicked, row, [chosen, value] { *chosen = value; });
        column->addWidget(row);
    }
    QPushButton *cancel = nullptr;
    QPushButton *confirm = nullptr;
    column->addWidget(buttons(content, &cancel, &confirm));
    auto *sheet = new OrvatBottomSheet(content);
    QPointer<OrvatBottomSheet> guard(sheet);
    // Closing without a value is what later turns into nullopt.
    QObject::connect(cancel, &QPushButton::clicked, sheet, [guard] {
        if (guard)
            guard->close();
    });
    QObject::connect(confirm, &QPushButton::clicked, sheet, [guard, chosen] {
        if (guard)
            guard->close(std::any(*chosen));
    });
    QCoro::Task<std::any> showing = showOrvatBottomSheet(context, sheet);
    const std::any answer = co_await std::move(showing);
    // The pointer form of any_cast gives null for an empty or differently typed answer instead of
    // throwing. An option whose value is an empty string therefore still counts as a choice,
    // distinct from cancelling.
    if (const auto *value = std::any_cast<QString>(&answer))
        co_return *value;
    co_return std::nullopt;
}

// Returns the switch state and the trimmed text together, or nullopt if the sheet closes without
// Confirm. The text is returned even when the switch is off, so a written reply isn't lost by
// turning the feature off.
QCoro::Task<std::optional<AutoReplyChoice>> showAutoReplySheet(QWidget *context, bool enabled,
                                                               QString content)
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("creator-auto-reply-sheet"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(
        orvatTextLabel(QStringLiteral("自动回复设置"), OrvatTextStyles::titleMedium, body));
    auto *switchRow = new QHBoxLayout;
    switchRow->addWidget(
        orvatTextLabel(QStringLiteral("开启自动回复"), OrvatTextStyles::bodyMedium, body), 1);
    // Created without a change handler because the handler needs `field`, which doesn't exist yet;
    // it is set further down.
    auto *toggle = new MineCompactSwitch(enabled, true, {}, body);
    toggle->setObjectName(QStringLiteral("creator-auto-reply-switch"));
    toggle->setAccessibleName(QStringLiteral("开启自动回复"));
    switchRow->addWidget(toggle);
    column->addLayout(switchRow);
    column->addWidget(orvatTextLabel(QStringLiteral("回复内容"), OrvatTextStyles::bodySmall, body));
    auto *field = new QPlainTextEdit(content, body);
    field->setObjectName(QStringLiteral("creator-auto-reply-content"));
    field->setPlaceholderText(QStringLiteral("输入自动回复内容"));
    field->setAccessibleName(QStringLiteral("回复内容"));
    // Tab moves on to the next control instead of being typed into the reply.
    field->setTabChangesFocus(true);
    // Room for four lines plus 16 pixels: a line spacing of 20 gives a height of 96.
    field->setFixedHeight(field->fontMetrics().lineSpacing() * 4 + 16);
    // Read-only rather than disabled or cleared, so the existing reply stays readable while the
    // switch is off.
    field->setReadOnly(!enabled);
    column->addWidget(field);
    QLabel *error = orvatTextLabel(
        QString(), OrvatTextStyles::bodySmall.withColor(OrvatColors::destructive), body);
    error->setObjectName(QStringLiteral("creator-auto-reply-error"));
    error->hide();
    column->addWidget(error);
    QPushButton *cancel = nullptr;
    QPushButton *confirm = nullptr;
    column->addWidget(buttons(body, &cancel, &confirm));

    // Writes the new state into the switch, since Confirm reads it back through value(), and keeps
    // the field editable only while the switch is on.
    toggle->setOnChanged([toggle, field](bool on) {
        toggle->setValue(on);
        field->setReadOnly(!on);
    });
    // At most 200 characters: longer text is cut where it was typed or pasted.
    QObject::connect(field, &QPlainTextEdit::textChanged, field, [field] {
        // setPlainText() below emits textChanged again; the second pass sees 200 and returns,
        // which ends the recursion. size() counts UTF-16 units, so many emoji use up two.
        const QString text = field->toPlainText();
        if (text.size() <= 200)
            return;
        // left(200) keeps the head, so 30 characters pasted into the middle of 190 push the last
        // 20 out. Replacing the text sends the cursor to the start, hence the explicit move to the
        // end; otherwise typing would continue at the front.
        QTextCursor cursor = field->textCursor();
        field->setPlainText(text.left(200));
        cursor.setPosition(200);
        field->setTextCursor(cursor);
    });
    auto *sheet = new OrvatBottomSheet(body);
    QPointer<OrvatBottomSheet> guard(sheet);
    QObject::connect(cancel, &QPushButton::clicked, sheet, [guard] {
        if (guard)
            guard->close();
    });
    QObject::connect(confirm, &QPushButton::clicked, sheet, [guard, toggle, field, error] {
        // The raw pointers captured here belong to the sheet's content, so the sheet is checked
        // before they are touched.
        if (!guard)
            return;
        // Trimming comes first so that a reply of only spaces counts as empty. Empty text is
        // refused only while the switch is on, and the early return leaves the sheet open for a
        // correction.
        const QString text = field->toPlainText().trimmed();
        if (toggle->value() && text.isEmpty()) {
            error->setText(QStringLiteral("请输入自动回复内容"));
            error->show();
            return;
        }
        guard->close(std::any(AutoReplyChoice{toggle->value(), text}));
    });
    QCoro::Task<std::any> showing = showOrvatBottomSheet(context, sheet);
    const std::any answer = co_await std::move(showing);
    if (const auto *choice = std::any_cast<AutoReplyChoice>(&answer))
        co_return *choice;
    co_return std::nullopt;
}

// Purely informative: the task yields no value and finishes once the sheet has closed.
QCoro::Task<> showPendingInterestsSheet(QWidget *context, QList<PendingInterestChip> interests)
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("creator-pending-interests-sheet"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(
        orvatTextLabel(QStringLiteral("变更中的标签"), OrvatTextStyles::titleMedium, body));
    column->addWidget(
        orvatTextLabel(QStringLiteral("以下标签正在审核，审核通过后将替换当前主营行业标签"),
                       OrvatTextStyles::bodySmall, body));
    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("creator-pending-interests-scroll"));
    // Lets the chip container follow the viewport's width, which gives the wrap layout a width to
    // break lines against. Height is capped at 220, beyond which the chips scroll while the title
    // and button stay put.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(220);
    // Has no parent at first; setWidget() below takes ownership, after the layout has been
    // installed and filled.
    auto *chips = new QWidget;
    auto *wrap = new WrapLayout(8, 8, chips);
    for (const PendingInterestChip &interest : interests) {
        auto *chip = new OrvatLabel(interest.name, chips);
        chip->setObjectName(QStringLiteral("creator-pending-interest-") + interest.id);
        chip->setStyleSheet(
            QStringLiteral("QLabel { color: %1; background: %2; border-radius: 12px;"
                           " padding: 4px 12px; }")
                .arg(OrvatColors::brand.name(), OrvatColors::brandTint.name()));
        wrap->addWidget(chip);
    }
    scroll->setWidget(chips);
    column->addWidget(scroll);
    auto *close = new QPushButton(QStringLiteral("我知道了"), body);
    close->setObjectName(QStringLiteral("creator-pending-interests-close"));
    OrvatTheme::applyButtonVariant(close, OrvatButtonVariant::Filled);
    column->addWidget(close);
    auto *sheet = new OrvatBottomSheet(body);
    QPointer<OrvatBottomSheet> guard(sheet);
    QObject::connect(close, &QPushButton::clicked, sheet, [guard] {
        if (guard)
            guard->close();
    });
    QCoro::Task<std::any> showing = showOrvatBottomSheet(context, sheet);
    // The answer is dropped, as every way of closing this sheet means the same.
    co_await std::move(showing);
}

} // namespace orvat
