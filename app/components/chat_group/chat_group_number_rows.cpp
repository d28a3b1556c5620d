/*
 * Builds a column of number rows from two optional strings and copies a row's value when it is
 * pressed. The constructor trims both inputs, keeps the ones that are not blank as label and value
 * pairs, and turns that list into widgets in one of two looks. Both looks are buttons, so one
 * click connection serves them and leads to copy, which fills the clipboard and reports through a
 * toast. The rows are built once, in the constructor; nothing here rebuilds them for other
 * numbers.
 */
#include "chat_group_number_rows.h"

#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/mine/mine_card_divider.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/constants/orvat_colors.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

// A padded row: the label, the value filling the rest, a copy mark.
class CompactNumberRow : public QPushButton
{
public:
    CompactNumberRow(const QString &label, const QString &value, QWidget *parent)
        : QPushButton(parent)
    {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(32);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(8);
        auto *name = new OrvatLabel(label, this);
        name->setStyleSheet(QStringLiteral("color: %1;").arg(OrvatColors::secondaryText.name()));
        auto *shown = new OrvatLabel(value, this);
        shown->setToolTip(value);
        auto *mark = new OrvatLabel(QStringLiteral("复制"), this);
        mark->setStyleSheet(QStringLiteral("color: %1;").arg(OrvatColors::secondaryText.name()));
        // The labels cover the button, so they let the mouse through; the whole row then stays one
        // click target.
        for (QLabel *part : {name, shown, mark})
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(name);
        row->addWidget(shown, 1);
        row->addWidget(mark);
    }
};

} // namespace

ChatGroupNumberRows::ChatGroupNumberRows(std::optional<QString> groupCode,
                                         std::optional<QString> groupHandle, bool showDividers,
                                         Style style, QWidget *parent)
    : QWidget(parent)
{
    // A missing value and one made of spaces both become an empty string here, so one isEmpty test
    // covers the two cases. The trimmed text is also what gets copied: " 1024 " ends up as "1024".
    const QString handle = groupHandle.value_or(QString()).trimmed();
    const QString code = groupCode.value_or(QString()).trimmed();
    if (!handle.isEmpty())
        m_rows.append({QStringLiteral("群专属号"), handle});
    if (!code.isEmpty())
        m_rows.append({QStringLiteral("群号"), code});

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const auto &[label, value] : std::as_const(m_rows)) {
        QAbstractButton *row = nullptr;
        if (style == Style::settingRow) {
            MineSettingRowOptions options;
            options.value = value;
            options.showChevron = false;
            // A trailing widget takes the value's place, so it carries the
            // value itself, cut to one line, before the copy mark.
            auto *trailing = new QWidget;
            auto *line = new QHBoxLayout(trailing);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            auto *shown = new OrvatLabel(trailing);
            shown->setObjectName(QStringLiteral("chat_group_number_value"));
            // The text is cut by measured width, 180 pixels in the label's own font, not by a
            // count of characters. The tooltip keeps the full value.
            shown->setText(shown->fontMetrics().elidedText(value, Qt::ElideRight, 180));
            shown->setToolTip(value);
            shown->setStyleSheet(
                QStringLiteral("color: %1;").arg(OrvatColors::secondaryText.name()));
            auto *mark = new OrvatLabel(QStringLiteral("复制"), trailing);
            mark->setStyleSheet(QStringLiteral("color: %1;").arg(OrvatColors::brand.name()));
            for (QLabel *part : {shown, mark}) {
                part->setAttribute(Qt::WA_TransparentForMouseEvents);
                line->addWidget(part);
            }
            trailing->setAttribute(Qt::WA_TransparentForMouseEvents);
            options.trailing = trailing;
            row = new MineSettingRow(label, options, this);
            row->setToolTip(value);
        } else {
            row = new CompactNumberRow(label, value, this);
        }
        // Built from the full value because the visible text may be cut. A group number 1024 reads
        // as "复制群号 1024".
        row->setAccessibleName(QStringLiteral("复制") + label + QLatin1Char(' ') + value);
        // The lambda holds its own copies of both strings, so a later press does not depend on the
        // loop's references.
        connect(row, &QAbstractButton::clicked, this, [this, label, value] { copy(label, value); });
        column->addWidget(row);
        // The last row gets a divider too, which sets it off from whatever the caller places
        // below.
        if (showDividers)
            column->addWidget(new MineCardDivider(this));
    }
}

void ChatGroupNumberRows::copy(const QString &label, const QString &value)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Returning here keeps the success message below from appearing when nothing was copied.
    if (!clipboard) {
        OrvatToast::show(this, QStringLiteral("暂时无法复制，请稍后再试"));
        return;
    }
    clipboard->setText(value);
    OrvatToast::show(this, label + QStringLiteral("已复制"));
}

} // namespace orvat
