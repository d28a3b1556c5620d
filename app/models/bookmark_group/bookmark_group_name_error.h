#pragma once

#include "bookmark_group.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace orvat {

// The error to show for a name the user typed, or none when it may be saved:
// a parse failure, or "已有同名分组，请换个名称" when another group (any but
// `excludingId`, the group being renamed) has the same key.
std::optional<QString> bookmarkGroupNameError(QStringView text, const QList<BookmarkGroup> &groups,
                                              const std::optional<QString> &excludingId);

} // namespace orvat
