/*
 * Knows the packaged frame and theme artwork: the ids, their asset paths, and where the avatar
 * sits in each frame. The id lists drive the paths and the geometry lookup, while the two patterns
 * spell out the same ranges separately, so lists, patterns and geometry rows must change together.
 */
#include "membership_artwork.h"

#include <QList>
#include <QRegularExpression>

namespace orvat {

namespace {
const QString kFrameFolder = QStringLiteral("assets/images/optimized/membership_frames/v2/");
const QString kThemeFolder = QStringLiteral("assets/images/optimized/membership_themes/v2/");
} // namespace

QStringList MembershipFrameAssets::ids()
{
    QStringList list;
    // The zero is fixed text, so this form suits one digit only: 10 would give "member_frame_010".
    for (int i = 1; i <= 6; ++i)
        list << QStringLiteral("member_frame_0%1").arg(i);
    return list;
}

std::optional<QString> MembershipFrameAssets::path(const std::optional<QString> &id)
{
    // The id must match a list entry exactly, so no other text ever becomes part of an asset path.
    if (!id || !ids().contains(*id))
        return std::nullopt;
    return kFrameFolder + *id + QStringLiteral(".webp");
}

QStringList MembershipThemeAssets::ids()
{
    return {QStringLiteral("member_theme_01"), QStringLiteral("member_theme_02"),
            QStringLiteral("member_theme_03")};
}

std::optional<QString> MembershipThemeAssets::path(const std::optional<QString> &id)
{
    if (!id || !ids().contains(*id))
        return std::nullopt;
    return kThemeFolder + *id + QStringLiteral(".webp");
}

// Anchored at the very end: "$" alone would also accept a trailing newline.
std::optional<MembershipFrameGeometry> membershipFrameGeometry(const std::optional<QString> &id)
{
    // Row order is the order of MembershipFrameAssets::ids(): "member_frame_03" has index 2 and
    // gets diameter 322.5 with its centre at 255.15, 281.08. Each id needs a row, since at() must
    // not be given an index past the end.
    static const QList<MembershipFrameGeometry> rows{
        {335.0, 255.29, 285.59}, {313.0, 255.23, 280.16}, {322.5, 255.15, 281.08},
        {320.0, 255.56, 272.47}, {303.5, 255.84, 287.08}, {308.5, 253.99, 275.84},
    };
    if (!id)
        return std::nullopt;
    const qsizetype index = MembershipFrameAssets::ids().indexOf(*id);
    if (index < 0)
        return std::nullopt;
    return rows.at(index);
}

bool isMembershipFrameId(const QString &id)
{
    // Static so the pattern is built once. anchoredPattern makes it cover the whole text, so
    // "member_frame_01x" fails.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("member_frame_0[1-6]")));
    return pattern.match(id).hasMatch();
}

bool isMembershipThemeId(const QString &id)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("member_theme_0[1-3]")));
    return pattern.match(id).hasMatch();
}

} // namespace orvat
