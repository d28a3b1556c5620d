#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class QWidget;

namespace orvat {

// One option of a choice sheet.
template <typename T> struct OrvatChoice
{
    T value;
    QString label;
};

namespace detail {
// The sheet over labels; resolves with the index of the chosen row.
QCoro::Task<std::optional<int>> showChoiceSheetRows(const QWidget *context, QString title,
                                                    QStringList labels, std::vector<bool> selected);
} // namespace detail

// Opens a bottom sheet with `title` and one row per option, the rows whose
// value equals `selected` marked with a green check, the others with an empty
// circle. Resolves with the chosen option's value, or nothing when the sheet
// is dismissed. Up and Down move between the rows, Enter chooses.
template <typename T>
QCoro::Task<std::optional<T>> showOrvatChoiceSheet(const QWidget *context, QString title,
                                                   std::vector<OrvatChoice<T>> options,
                                                   std::optional<T> selected = std::nullopt)
{
    QStringList labels;
    std::vector<bool> marks;
    for (const OrvatChoice<T> &option : options) {
        labels << option.label;
        marks.push_back(selected.has_value() && option.value == *selected);
    }
    const std::optional<int> chosen =
        co_await detail::showChoiceSheetRows(context, std::move(title), labels, marks);
    if (!chosen || *chosen < 0 || *chosen >= int(options.size()))
        co_return std::nullopt;
    co_return options[std::size_t(*chosen)].value;
}

} // namespace orvat
