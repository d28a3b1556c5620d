// The packaged frames fit their geometry rows, the framed avatar places its
// frame past the square without clipping, and the decorations draw what the
// cached projection says (nothing inside a preview scope).
#include "app/api/appearance/membership_public_projection_repository.h"
#include "app/components/appearance/membership_appearance_preview.h"
#include "app/components/appearance/membership_artwork_cache.h"
#include "app/components/appearance/membership_decorations.h"
#include "app/components/appearance/membership_framed_avatar.h"
#include "app/components/appearance/profile_theme_surface.h"
#include "app/models/appearance/membership_artwork.h"
#include "app/session/session_store.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/wait_until.h"

#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// Each frame drawn into the 512-px box its row is measured in: the avatar's
// circle must show through (clear), and the frame must close round it
// (drawn) just outside.
TEST(MembershipFrameArtworkTest, EveryPackagedFrameOpensWhereItsRowSays)
{
    for (const QString &id : MembershipFrameAssets::ids()) {
        SCOPED_TRACE(id.toStdString());
        const QImage source = MembershipArtworkCache::source(*MembershipFrameAssets::path(id));
        ASSERT_FALSE(source.isNull());
        // Stretched to exactly 512 by 512 whatever the source's size, so that the row's numbers
        // can be used directly as pixel positions.
        const QImage box = source.scaled(512, 512, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_ARGB32);
        const MembershipFrameGeometry row = *membershipFrameGeometry(id);
        // The row gives a diameter; the sampling below works with the radius.
        const double inner = row.innerDiameter / 2;
        int clearInside = 0;
        int samplesInside = 0;
        int drawnOutside = 0;
        int samplesOutside = 0;
        // 72 steps of pi/36 are 5 degrees each, one full turn round the opening.
        for (int step = 0; step < 72; ++step) {
            const double angle = step * M_PI / 36;
            // Sampled at the centre, halfway and at nine tenths of the radius. Stopping short of
            // the edge keeps the frame's soft inner rim out of the count. This makes 3 x 72 = 216
            // samples, and alpha below 32 of 255 counts as clear.
            for (const double r : {0.0, inner * 0.5, inner * 0.9}) {
                const int x = int(std::lround(row.centreX + r * std::cos(angle)));
                const int y = int(std::lround(row.centreY + r * std::sin(angle)));
                ++samplesInside;
                clearInside += qAlpha(box.pixel(x, y)) < 32 ? 1 : 0;
            }
            // 14 px beyond the opening's edge the ring itself should be met; alpha above 200
            // counts as drawn.
            const int x = int(std::lround(row.centreX + (inner + 14) * std::cos(angle)));
            const int y = int(std::lround(row.centreY + (inner + 14) * std::sin(angle)));
            ++samplesOutside;
            drawnOutside += qAlpha(box.pixel(x, y)) > 200 ? 1 : 0;
        }
        EXPECT_EQ(clearInside, samplesInside) << "the avatar shows through the opening";
        // The inside allows no exception, but the ring may have small gaps in its design. In whole
        // numbers 72 * 9 / 10 is 64, so up to eight of the 72 samples may miss.
        EXPECT_GE(drawnOutside, samplesOutside * 9 / 10) << "the frame closes round the avatar";
    }
}

TEST(MembershipFramedAvatarTest, TheFrameReachesPastTheSquareOnItsParent)
{
    // Worked through for an 84 px avatar: the scale is 84 * 0.99 / 313, about 0.2657, so the 512
    // box becomes about 136 px wide. The row's centre must land on the avatar's middle at 42,
    // which puts the left edge near -25.8 and the top near -32.4. The frame thus reaches past the
    // square on all four sides.
    const QRectF box = MembershipFramedAvatar::frameRect(QStringLiteral("member_frame_02"), 84);
    const double scale = 84 * 0.99 / 313.0;
    EXPECT_NEAR(box.width(), 512 * scale, 1e-9);
    EXPECT_NEAR(box.left(), 42 - 255.23 * scale, 1e-9);
    EXPECT_NEAR(box.top(), 42 - 280.16 * scale, 1e-9);
    // This id gives an empty rectangle instead of an error.
    EXPECT_TRUE(MembershipFramedAvatar::frameRect(QStringLiteral("member_frame_07"), 84).isEmpty());

    QWidget host;
    host.resize(300, 300);
    auto *avatar = new QLabel;
    // The host is passed as parent because the frame image is placed on it, not inside the framed
    // avatar. Qt clips a child to its parent, so a frame inside the 84 px square would lose its
    // outer part.
    auto *framed = new MembershipFramedAvatar(84, avatar, nullptr, &host);
    framed->move(100, 100);
    framed->setFrameId(QStringLiteral("member_frame_02"));
    host.show();
    ASSERT_TRUE(waitUntil([&] { return framed->frameImage()->isVisible(); }));
    EXPECT_EQ(framed->frameImage()->parentWidget(), &host);
    // toAlignedRect rounds outwards to whole pixels: at (100, 100) the left edge 74.19 becomes 74
    // and the right edge 210.22 becomes 211, so no part of the frame is cut off.
    EXPECT_EQ(framed->frameImage()->geometry(), box.translated(100, 100).toAlignedRect());
    EXPECT_EQ(avatar->geometry(), QRect(0, 0, 84, 84));
    // As a sibling, the frame does not travel with the avatar by itself. It has to follow the move
    // at once, since no events are drained before the check.
    framed->move(10, 20);
    EXPECT_EQ(framed->frameImage()->geometry(), box.translated(10, 20).toAlignedRect());
    // Hiding needs the same care: Qt hides children along with their parent, but this frame
    // belongs to the host and must be hidden explicitly.
    framed->hide();
    EXPECT_FALSE(framed->frameImage()->isVisible());
    framed->show();
    framed->setFrameId(std::nullopt);
    EXPECT_FALSE(framed->frameImage()->isVisible());

    // Artwork is not read out, and takes no clicks.
    framed->setFrameId(QStringLiteral("member_frame_02"));
    QAccessibleInterface *frame = QAccessible::queryAccessibleInterface(framed->frameImage());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->state().invisible);
    // The frame covers the avatar and some of the space round it, so without this attribute it
    // would swallow clicks meant for what lies beneath.
    EXPECT_TRUE(framed->frameImage()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// Gives the same projection for any user and notes whom it was asked about. fetch never suspends,
// so its result is ready as soon as the task runs.
class CountingProjections final : public MembershipPublicProjectionRepository
{
public:
    // One entry per fetch, in order, so the list shows both who was asked for and how often.
    QList<qint64> asked;
    QCoro::Task<MembershipPublicProjection> fetch(qint64 userId) override
    {
        asked << userId;
        MembershipPublicProjection p;
        p.frameId = QStringLiteral("member_frame_04");
        p.themeId = QStringLiteral("member_theme_02");
        p.badgeVisible = true;
        p.lifetime = 10min;
        co_return p;
    }
};

TEST(MembershipDecorationsTest, DecorationsShareOneReadAndAPreviewScopeShowsOnlyItsTheme)
{
    // Held by the test as well as by the override, so the record of reads can still be looked at
    // once the widgets have used it.
    auto projections = std::make_shared<CountingProjections>();
    ProviderScope scope({
        initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(
            AuthTokenSnapshot{QStringLiteral("a"), QStringLiteral("r"),
                              QStringLiteral("entry_home"), QStringLiteral("42")})),
        membershipPublicProjectionRepositoryProvider.overrideWith([projections](Ref &) {
            // The cast turns the pointer into one to the interface, the type the provider hands
            // out.
            return std::static_pointer_cast<MembershipPublicProjectionRepository>(projections);
        }),
    });
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    auto *avatar = new MembershipAvatarDecoration(7, 64, new QLabel);
    auto *badge = new MembershipProfileBadge(7);
    auto *surface = new MembershipProfileSurface(7);
    surface->setMinimumHeight(120);
    auto *preview = new MembershipAppearancePreview(QStringLiteral("member_theme_01"));
    // These two belong to the preview as children and are for the same user 7 as the widgets
    // outside it, so any difference in what they show comes from the preview scope alone.
    auto *previewSurface = new MembershipProfileSurface(7, nullptr, preview);
    auto *previewBadge = new MembershipProfileBadge(7, preview);
    for (QWidget *w : {static_cast<QWidget *>(avatar), static_cast<QWidget *>(badge),
                       static_cast<QWidget *>(surface), static_cast<QWidget *>(preview)})
        layout->addWidget(w);
    scope.setChild(column);
    scope.resize(390, 600);
    scope.show();

    ASSERT_TRUE(waitUntil([&] { return badge->isVisible(); }));
    // A single entry although several decorations show user 7: they share one read. The signed-in
    // user, 42, is not asked about.
    EXPECT_EQ(projections->asked, QList<qint64>{7});
    EXPECT_EQ(avatar->framedAvatar()->frameId(), QStringLiteral("member_frame_04"));
    EXPECT_EQ(avatar->framedAvatar()->frameImage()->objectName(),
              QStringLiteral("membership-effective-frame"));
    EXPECT_EQ(badge->label()->text(), QStringLiteral("会员"));
    EXPECT_EQ(surface->surface()->themeId(), QStringLiteral("member_theme_02"));
    EXPECT_EQ(surface->surface()->artwork()->objectName(),
              QStringLiteral("membership-effective-theme"));

    // The projection says member_theme_02, but inside the scope the theme under preview wins.
    EXPECT_EQ(previewSurface->surface()->themeId(), QStringLiteral("member_theme_01"));
    EXPECT_EQ(previewSurface->surface()->artwork()->objectName(),
              QStringLiteral("theme-preview-member_theme_01"));
    // The projection has a visible badge and has already arrived, as the wait on the outer badge
    // proved. This one is hidden because of the scope, not because the data is late.
    EXPECT_FALSE(previewBadge->isVisible());
    // A change of the preview's theme must reach surfaces already built inside it. The default
    // theme keeps its id but shows no artwork.
    preview->setThemeId(QStringLiteral("default"));
    ASSERT_TRUE(waitUntil(
        [&] { return previewSurface->surface()->themeId() == QLatin1String("default"); }));
    EXPECT_FALSE(previewSurface->surface()->artwork()->isVisible());
    saveSnapshots(scope, QStringLiteral("membership_decorations"));
}

} // namespace
