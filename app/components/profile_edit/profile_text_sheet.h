#pragma once

#include "app/viewmodels/profile_edit/edit_profile_state.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

// "修改昵称" (one line, at most 20 user-perceived characters, never empty) or
// "修改简介" (4 to 6 lines, at most 240, may be empty) over the kit's
// text-input sheet, with the count of user-perceived characters. Resolves
// with the trimmed text, nothing for "取消" or a dismissal.
QCoro::Task<std::optional<QString>> showProfileTextSheet(const QWidget *context,
                                                         ProfileTextField field, QString current);

} // namespace orvat
