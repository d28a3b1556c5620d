#pragma once

#include <QDateTime>
#include <QString>

namespace orvat {

// How long ago a post or comment appeared, as the post lists, the post
// detail and the comment thread say it: "刚刚" under a minute (and for no
// time or one in the future), then whole minutes "N分钟前", whole hours
// "N小时前", whole days "N天前" with no upper limit. Never a calendar date.
QString postTimeLabel(const QDateTime &at, const QDateTime &now);

} // namespace orvat
