/*
 * Checks the geometry of the environment badge and the text form in which its place is stored.
 * compute turns window size, safe area, bottom cover and text scale into a badge size and a range
 * for its top left corner. A placement is a side plus a fraction of the vertical range: resting
 * turns it into a point, and snap turns a dropped point back into a placement. Because the place
 * is relative, it still fits when the window changes.
 */
#include "app/components/diagnostics/environment_badge_bounds.h"

#include <gtest/gtest.h>

using namespace orvat;

TEST(EnvironmentBadgeBounds, KeepsTheBadgeEightInFromTheSafeEdges)
{
    struct Case
    {
        const char *name;
        QSizeF available;
        QMarginsF safeArea;
        qreal bottomCover;
        qreal textScale;
        QSizeF size;
        qreal minX, maxX, minY, maxY;
    };
    // The ranges are for the top left corner, so the badge's size is subtracted: 390 - 72 - 8 =
    // 310 and 640 - 48 - 8 = 584. At the bottom the larger of cover and inset counts, not their
    // sum: 640 - 300 - 8 - 48 = 284. Where room runs out the range shrinks to one value instead of
    // turning around: 76 - 72 leaves 4, and a height of 40 leaves just the top place, 8.
    const Case cases[] = {
        {"window", {390, 640}, {}, 0, 1, {72, 48}, 8, 310, 8, 584},
        {"insets", {390, 640}, {10, 20, 30, 40}, 0, 1, {72, 48}, 18, 280, 28, 544},
        {"keyboard covers more than the inset",
         {390, 640},
         {0, 0, 0, 40},
         300,
         1,
         {72, 48},
         8,
         310,
         8,
         284},
        {"large text", {390, 640}, {}, 0, 2, {144, 56}, 8, 238, 8, 576},
        {"narrower than the badge", {50, 640}, {}, 0, 1, {50, 48}, 0, 0, 8, 584},
        {"barely wider than the badge", {76, 640}, {}, 0, 1, {72, 48}, 4, 4, 8, 584},
        {"too short to move", {390, 40}, {}, 0, 1, {72, 48}, 8, 310, 8, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto b =
            EnvironmentBadgeBounds::compute(c.available, c.safeArea, c.bottomCover, c.textScale);
        EXPECT_EQ(b.size, c.size);
        EXPECT_DOUBLE_EQ(b.minX, c.minX);
        EXPECT_DOUBLE_EQ(b.maxX, c.maxX);
        EXPECT_DOUBLE_EQ(b.minY, c.minY);
        EXPECT_DOUBLE_EQ(b.maxY, c.maxY);
    }
}

TEST(EnvironmentBadgeBounds, RestsOnItsSideAndSnapsToTheNearerOne)
{
    const auto b = EnvironmentBadgeBounds::compute({390, 640}); // x 8..310, y 8..584
    // 576 is the height of the range, 584 - 8, so the badge's top rests at 209.6.
    EXPECT_EQ(b.resting({}), QPointF(310, 8 + 576 * 0.35)) << "right, 0.35 by default";
    EXPECT_EQ(b.resting({BadgeSide::Left, 1}), QPointF(8, 584));
    EXPECT_EQ(b.resting({BadgeSide::Left, 0}), QPointF(8, 8));

    struct Case
    {
        QPointF dropped;
        EnvironmentBadgePlacement snapped;
    };
    // The middle is that of the range for the left edge, (8 + 310) / 2 = 159, not that of the
    // window. For the fraction, (296 - 8) / 576 = 0.5.
    const Case cases[] = {
        {{159, 8}, {BadgeSide::Left, 0}},        // the middle itself stays left
        {{159.5, 296}, {BadgeSide::Right, 0.5}}, // just past it goes right
        {{-50, 900}, {BadgeSide::Left, 1}},      // outside the bounds: clamped first
        {{500, -20}, {BadgeSide::Right, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(b.snap(c.dropped), c.snapped) << c.dropped.x() << ',' << c.dropped.y();

    // Here minY equals maxY, so a fraction worked out by dividing by the height would divide by
    // zero; 0 is expected instead.
    const auto flat = EnvironmentBadgeBounds::compute({390, 40});
    EXPECT_EQ(flat.snap({300, 8}), (EnvironmentBadgePlacement{BadgeSide::Right, 0}))
        << "no height to spread over";
}

TEST(EnvironmentBadgePosition, ReadsOnlyWellFormedPairs)
{
    using P = EnvironmentBadgePlacement;
    struct Case
    {
        std::optional<QStringList> stored;
        std::optional<P> placement;
    };
    // The side is lenient and the number strict: other words for the side read as left, a finite
    // number outside 0 to 1 is clamped, and text that is not a finite number rejects the whole
    // pair.
    const Case cases[] = {
        {QStringList{"right", "0.5"}, P{BadgeSide::Right, 0.5}},
        {QStringList{"left", "0"}, P{BadgeSide::Left, 0}},
        {QStringList{"LEFT", "0.2"}, P{BadgeSide::Left, 0.2}},
        {QStringList{"Right", "0.2"}, P{BadgeSide::Left, 0.2}}, // only "right" is the right side
        {QStringList{"right", "1.7"}, P{BadgeSide::Right, 1}},
        {QStringList{"right", "-3"}, P{BadgeSide::Right, 0}},
        {QStringList{"right", "nan"}, std::nullopt},
        {QStringList{"right", "inf"}, std::nullopt},
        {QStringList{"right", "abc"}, std::nullopt},
        {QStringList{"right", ""}, std::nullopt},
        {QStringList{"right"}, std::nullopt},
        {QStringList{"right", "0.5", "x"}, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EnvironmentBadgePosition::fromTexts(c.stored), c.placement)
            << (c.stored ? c.stored->join('|').toStdString() : "none");
}

TEST(EnvironmentBadgePosition, WritesPlainDecimalsThatReadBack)
{
    // Places already stored are found under this key, so changing it would make users lose them.
    EXPECT_EQ(EnvironmentBadgePosition::preferenceKey(),
              QStringLiteral("diagnostics.badge.position.v1"));
    // The last value is small enough that the usual shortest notation would be 1.234e-06, which
    // the check for the letter e forbids.
    for (const EnvironmentBadgePlacement p :
         {EnvironmentBadgePlacement{BadgeSide::Right, 0.35},
          EnvironmentBadgePlacement{BadgeSide::Left, 0.0},
          EnvironmentBadgePlacement{BadgeSide::Left, 1.0},
          EnvironmentBadgePlacement{BadgeSide::Right, 0.000001234}}) {
        const QStringList texts = EnvironmentBadgePosition::toTexts(p);
        EXPECT_FALSE(texts.at(1).contains(QLatin1Char('e'))) << texts.at(1).toStdString();
        // Exact equality: writing must keep enough digits to read back the same number.
        EXPECT_EQ(EnvironmentBadgePosition::fromTexts(texts), p) << texts.join('|').toStdString();
    }
    EXPECT_EQ(EnvironmentBadgePosition::toTexts({BadgeSide::Right, 0.35}),
              (QStringList{"right", "0.35"}));
}
