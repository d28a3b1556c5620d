/*
 * Asks a yes-or-no question in an overlay dialog and waits for the answer as a coroutine. Each of
 * the two buttons closes the overlay with its own bool, which comes back to the waiting function
 * inside a std::any. A result that holds no bool counts as a no, so only the confirming button can
 * give true.
 */
#include "mine_confirm_dialog.h"

#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/button_keyboard_support.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <any>

namespace orvat {

namespace {

constexpr int kButtonGap = 10;

QString filledSheet(const QColor &accent)
{
    // The thicker border hangs on the orvatKeyboardFocus property and not on :focus, so having
    // focus does not draw it by itself. Here %1 fills both the background and the normal border.
    return QStringLiteral("QPushButton { background-color: %1; color: white; border: 1px solid %1;"
                          " border-radius: 8px; padding: 10px 16px; }"
                          "QPushButton[orvatKeyboardFocus=\"true\"] { border: 2px solid %2; }")
        .arg(accent.name(), OrvatColors::text.name());
}

QString outlinedSheet()
{
    return QStringLiteral("QPushButton { background-color: white; color: %1; border: 1px solid %2;"
                          " border-radius: 8px; padding: 10px 16px; }"
                          "QPushButton[orvatKeyboardFocus=\"true\"] { border: 2px solid %1; }")
        .arg(OrvatColors::text.name(), OrvatColors::outline.darker(115).name());
}

QPushButton *answerButton(const QString &label, bool answer, const QString &sheet, QWidget *parent)
{
    auto *button = new QPushButton(label, parent);
    button->setObjectName(answer ? QStringLiteral("mine_confirm_accept")
                                 : QStringLiteral("mine_confirm_cancel"));
    button->setFont(orvatFont(15, 600));
    button->setStyleSheet(sheet);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    installButtonKeyboardSupport(button);
    QObject::connect(button, &QPushButton::clicked, button,
                     [button, answer] { popOverlay(button, answer); });
    return button;
}

} // namespace

// After the wait only the answer is read, not `context` or the dialog, since either may be gone by
// then.
QCoro::Task<bool> showMineConfirmDialog(const QWidget *context, QString title, QString message,
                                        QString confirmLabel, bool destructive)
{
    auto *dialog = new OrvatAlertDialog(title, message);
    dialog->setObjectName(QStringLiteral("mine_confirm_dialog"));
    dialog->setTone(destructive ? OrvatDialogTone::Destructive : OrvatDialogTone::Normal);
    dialog->setShowIcon(true);
    // Stacked at full width whatever the labels' length, the answer on top.
    auto *answers = new QWidget;
    auto *column = new QVBoxLayout(answers);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kButtonGap);
    const QColor accent = destructive ? OrvatColors::error : OrvatColors::brand;
    QPushButton *confirm = answerButton(confirmLabel, true, filledSheet(accent), answers);
    column->addWidget(confirm);
    column->addWidget(answerButton(QStringLiteral("取消"), false, outlinedSheet(), answers));
    // Both buttons go in as a single action widget, so their order and stacking are settled here
    // and not by the dialog.
    dialog->setActions({answers});
    confirm->setDefault(true);
    auto showing = showOrvatDialog(context, dialog);
    const std::any answer = co_await std::move(showing);
    // The pointer form of any_cast gives null for an empty or differently typed result, where the
    // reference form would throw. That is how closing without a button becomes false.
    const bool *confirmed = std::any_cast<bool>(&answer);
    co_return confirmed != nullptr && *confirmed;
}

} // namespace orvat
