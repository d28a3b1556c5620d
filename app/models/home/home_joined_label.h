#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// How long ago a post appeared: "刚刚发布" under a minute (and for a time in
// the future or none), then whole minutes, hours or days with "分钟前",
// "小时前", "天前".
QString homeJoinedLabel(const std::optional<QString> &publishedAt, const QDateTime &now);

} // namespace orvat
