#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace orvat {

// "Lv." and the digit of a level "lv1" to "lv4" (trimmed, any case);
// "暂未设置" for anything else or none.
QString creatorLevelLabel(const std::optional<QString> &level);

// The tags trimmed, blanks dropped, repeats dropped (the first kept), joined
// with " | "; "暂未设置" when none remain.
QString creatorTagsText(const QStringList &tags);

} // namespace orvat
