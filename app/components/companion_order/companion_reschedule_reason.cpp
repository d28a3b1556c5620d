/*
 * Asks for a reschedule reason in a text dialog, adds a note that the service length stays fixed,
 * and suspends until the dialog gives a result.
 */
#include "companion_reschedule_reason.h"

#include "app/components/common/text/orvat_label.h"
#include "app/components/companion/companion_text_dialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace orvat {

QCoro::Task<std::optional<QString>> companionDirectRescheduleReason(const QWidget *context,
                                                                    qint64 durationMinutes)
{
    auto *dialog = new CompanionTextDialog(QStringLiteral("申请改期"), QStringLiteral("改期原因"),
                                           std::nullopt, CompanionTextKind::Text);
    dialog->confirmButton()->setText(QStringLiteral("确认改期申请"));
    dialog->confirmButton()->setAccessibleName(QStringLiteral("确认改期申请"));
    const QString note = QStringLiteral("服务时长保持 ") + QString::number(durationMinutes) +
                         QStringLiteral(" 分钟，暂不支持加时。");
    // The note goes in at index 0, above what the column already holds. Without a content widget
    // or a box layout the dialog still opens, just without the note.
    if (QWidget *content = dialog->contentWidget()) {
        if (auto *column = qobject_cast<QBoxLayout *>(content->layout())) {
            auto *line = new OrvatLabel(note, content);
            line->setWordWrap(true);
            line->setAccessibleName(note);
            column->insertWidget(0, line);
        }
    }
    const std::any result = co_await showOrvatDialog(context, dialog);
    // The pointer form of any_cast yields null instead of throwing when the result is empty or not
    // a QString, which becomes nullopt.
    if (const auto *text = std::any_cast<QString>(&result))
        co_return *text;
    co_return std::nullopt;
}

} // namespace orvat
