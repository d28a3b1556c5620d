/*
 * Computes the next like state from the service's answer and leaves the earlier state untouched. A
 * reported count that countOf cannot use falls back to the locally computed one.
 */
#include "post_like_rule.h"

#include "app/models/feed/feed_json_readers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvat {

using namespace feedjson;

namespace {
std::optional<qint64> countOf(const Json *value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    // Tested before is_number_integer, which holds for unsigned values too; a value beyond the
    // qint64 range is capped instead of turning negative.
    if (value->is_number_unsigned()) {
        const auto raw = value->get<quint64>();
        return static_cast<qint64>(std::min<quint64>(raw, std::numeric_limits<qint64>::max()));
    }
    if (value->is_number_integer())
        return value->get<qint64>();
    const double raw = value->get<double>();
    // The bound lies just under the qint64 limit of about 9.22e18, so the cast below stays in
    // range; it drops fractions, 12.7 giving 12.
    if (!std::isfinite(raw) || std::abs(raw) >= 9.0e18)
        return std::nullopt;
    return static_cast<qint64>(raw);
}
} // namespace

LikeState applyLikeAnswer(const Json &answer, const LikeState &before)
{
    LikeState after;
    after.isLiked = readBool(member(answer, "is_liked"));
    const bool changed = readBool(member(answer, "changed"));
    qint64 count = before.likeCount;
    // An earlier state that already has the new flag counts it already. Going from liked with 5 to
    // not liked gives 4.
    if (changed && after.isLiked != before.isLiked)
        count += after.isLiked ? 1 : -1;
    const Json *pending = member(answer, "projection_pending");
    if (pending && pending->is_boolean() && !pending->get<bool>()) {
        if (const auto reported = countOf(member(answer, "like_count")))
            count = *reported;
    }
    after.likeCount = std::max<qint64>(count, 0);
    return after;
}

} // namespace orvat
