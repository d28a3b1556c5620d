#pragma once

#include "app/models/interests/interest_category.h"

#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

enum class InterestSheetLook {
    Standard,        // a creator application's industry picker
    CreatorSettings, // the creator settings page
};

// The bottom sheet in which a creator's main industry tags are chosen: at
// least one and at most three of the offered interests ("最多选择 3 个标签"
// refuses a fourth). Resolves with the chosen ids when the user confirms
// ("确定"), and with nothing when the sheet is dismissed; `selected` itself
// is never changed.
QCoro::Task<std::optional<QStringList>>
showInterestMultiSelectSheet(const QWidget *context, QList<InterestCategory> categories,
                             QStringList selected,
                             InterestSheetLook look = InterestSheetLook::Standard);

namespace InterestSheet {

inline constexpr int maxSelection = 3;
inline constexpr qreal heightFraction = 0.78;

// The columns of the creator-settings chips for `available` width at
// `textScale`, limited to 2..6, and each chip's width.
int columnsFor(int available, qreal textScale);
int chipWidthFor(int available, int columns);

} // namespace InterestSheet

} // namespace orvat
