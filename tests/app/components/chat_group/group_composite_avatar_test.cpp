/*
 * Checks the group avatar from its arithmetic up to the finished widget: where the faces go, which
 * letter a face shows, what one painting draws and what the widget loads by itself. The painting
 * tests work in two passes: a first paint draws with what is in the loader's memory and returns
 * the requests it lacked, the fixture loads those, and a second paint must show the images. The
 * pictures are then judged by single pixels, so the sampled points depend on the cell positions
 * proved by the layout tests.
 */
#include "app/components/chat_group/group_composite_avatar.h"
#include "app/models/friend/user_display_names.h"
#include "tests/app/components/common/image/image_test_window.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/services/media/test_images.h"

#include <QAccessible>
#include <QPainter>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// Hand-computed: at 40 px gap 1.4 and inset 2.2, at 100 px gap 3.5 and inset 5.5.
TEST(GroupAvatarLayout, PlacesTheFacesAsTheGridRulesSay)
{
    struct Case
    {
        int members;
        qreal size;
        QList<QRectF> cells;
    };
    // The inset on both sides leaves 40 - 2 * 2.2 = 35.6. Two gaps of 1.4 take that to 32.8,
    // shared by three columns of about 10.933.
    const qreal c40 = 32.8 / 3;  // three columns at 40 px
    const qreal c100 = 82.0 / 3; // three columns at 100 px
    // Rows that are not full are centred, and so is the whole block. Two faces at 40 px are (35.6
    // - 1.4) / 2 = 17.1 wide, the second starts at 2.2 + 17.1 + 1.4 = 20.7, and both sit at (40 -
    // 17.1) / 2 = 11.45 from the top. Five faces make rows of three and two, 2 * 10.933 + 1.4 =
    // 23.267 high, which leaves 8.3667 above and below.
    const Case cases[] = {
        {0, 40, {}},
        {1, 40, {{2.2, 2.2, 35.6, 35.6}}},
        {2, 40, {{2.2, 11.45, 17.1, 17.1}, {20.7, 11.45, 17.1, 17.1}}},
        {3, 40, {{2.2, 2.2, 17.1, 17.1}, {20.7, 2.2, 17.1, 17.1}, {11.45, 20.7, 17.1, 17.1}}},
        {5,
         40,
         {{2.2, 8.3667, c40, c40},
          {14.5333, 8.3667, c40, c40},
          {26.8667, 8.3667, c40, c40},
          {8.3667, 20.7, c40, c40},
          {20.7, 20.7, c40, c40}}},
        {1, 100, {{5.5, 5.5, 89, 89}}},
        {2, 100, {{5.5, 28.625, 42.75, 42.75}, {51.75, 28.625, 42.75, 42.75}}},
        {3,
         100,
         {{5.5, 5.5, 42.75, 42.75}, {51.75, 5.5, 42.75, 42.75}, {28.625, 51.75, 42.75, 42.75}}},
        {5,
         100,
         {{5.5, 20.9167, c100, c100},
          {36.3333, 20.9167, c100, c100},
          {67.1667, 20.9167, c100, c100},
          {20.9167, 51.75, c100, c100},
          {51.75, 51.75, c100, c100}}},
    };
    for (const Case &c : cases) {
        const QList<QRectF> cells = groupAvatarFaceCells(c.members, c.size);
        // Must stop the test on a mismatch, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(cells.size(), c.cells.size()) << c.members << " at " << c.size;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            SCOPED_TRACE(testing::Message()
                         << c.members << " faces at " << c.size << ", face " << i);
            // The expected numbers are written to four decimals, so the tolerance has to be wider
            // than their rounding.
            EXPECT_NEAR(cells[i].x(), c.cells[i].x(), 1e-3);
            EXPECT_NEAR(cells[i].y(), c.cells[i].y(), 1e-3);
            EXPECT_NEAR(cells[i].width(), c.cells[i].width(), 1e-3);
            EXPECT_NEAR(cells[i].height(), c.cells[i].height(), 1e-3);
        }
    }
}

TEST(GroupAvatarLayout, NineAndMoreMembersFillAThreeByThreeGrid)
{
    struct Case
    {
        qreal size;
        qreal first;
        qreal step; // cell plus gap
        qreal cell;
    };
    const Case cases[] = {{40, 2.2, 32.8 / 3 + 1.4, 32.8 / 3},
                          {100, 5.5, 82.0 / 3 + 3.5, 82.0 / 3}};
    for (const Case &c : cases) {
        // Twelve members must give the same nine cells as nine, with no smaller faces and no
        // fourth row.
        for (const int members : {9, 12}) {
            const QList<QRectF> cells = groupAvatarFaceCells(members, c.size);
            ASSERT_EQ(cells.size(), 9) << members << " at " << c.size;
            for (int i = 0; i < 9; ++i) {
                SCOPED_TRACE(testing::Message() << members << " at " << c.size << ", face " << i);
                // i % 3 is the column and i / 3 the row. Face 5 at 40 px is in column 2 of row 1,
                // so x is 2.2 + 2 * 12.333 = 26.867 and y is 2.2 + 12.333 = 14.533.
                EXPECT_NEAR(cells[i].x(), c.first + (i % 3) * c.step, 1e-3);
                EXPECT_NEAR(cells[i].y(), c.first + (i / 3) * c.step, 1e-3);
                EXPECT_NEAR(cells[i].width(), c.cell, 1e-3);
            }
        }
    }
}

TEST(GroupAvatarLayout, GapAndInsetNeverFallBelowTheirFloors)
{
    // The values at 40 px are 3.5 % and 5.5 % of the size. At 20 px that would give 0.7 and 1.1,
    // so the floors of 1 and 2 take over.
    EXPECT_DOUBLE_EQ(groupAvatarGap(20), 1.0);
    EXPECT_DOUBLE_EQ(groupAvatarInset(20), 2.0);
    EXPECT_NEAR(groupAvatarGap(40), 1.4, 1e-9);
    EXPECT_NEAR(groupAvatarInset(40), 2.2, 1e-9);
}

TEST(GroupAvatarLayout, AWideBoxCentresEachRowAcrossItsWidth)
{
    // The width alone would allow cells of (100 - 4.4 - 1.4) / 2 = 47.1, but the height allows
    // only 40 - 4.4 = 35.6, and the smaller one wins.
    const QList<QRectF> cells = layoutGroupAvatarFaces(2, QSizeF(100, 40), 1.4, 2.2);
    ASSERT_EQ(cells.size(), 2);
    // Height bounds the cell (35.6); the row of two is centred across 100.
    EXPECT_NEAR(cells[0].width(), 35.6, 1e-9);
    // The row is 2 * 35.6 + 1.4 = 72.6 wide, so 13.7 stays free on each side.
    EXPECT_NEAR(cells[0].x(), (100 - (2 * 35.6 + 1.4)) / 2, 1e-9);
    EXPECT_NEAR(cells[0].y(), 2.2, 1e-9);
}

TEST(GroupAvatarFaceLetter, IsTheFirstWholeGraphemeOfTheTrimmedName)
{
    // Several of these letters are more than one QChar: an e with a combining accent, an emoji
    // with its skin tone, a flag made of two code points. Taking the first QChar would cut them
    // apart. Names that are empty or only whitespace fall back to "群".
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Alice"), QStringLiteral("A")},
        {QStringLiteral("  小明 "), QStringLiteral("小")},
        {QString(), QStringLiteral("群")},
        {QStringLiteral(" \t "), QStringLiteral("群")},
        {QStringLiteral("e\u0301clair"), QStringLiteral("e\u0301")},
        {QStringLiteral("👍🏽好"), QStringLiteral("👍🏽")},
        {QStringLiteral("🇨🇳中国"), QStringLiteral("🇨🇳")},
        {QStringLiteral("😀"), QStringLiteral("😀")},
    };
    for (const auto &[name, letter] : cases)
        EXPECT_EQ(groupAvatarFaceLetter(name), letter) << name.toStdString();
}

ChatGroupAvatarMember member(qint64 userId, const QString &nickname, const QString &avatar = {})
{
    ChatGroupAvatarMember m;
    m.userId = userId;
    m.nickname = nickname;
    m.avatarUrl = avatar;
    return m;
}

// The colour expected wherever an image served by servePng without a colour of its own has been
// painted.
const QColor kServed(0x2C, 0x8F, 0xA3);

class GroupCompositeAvatarTest : public test::ImageTestWindow
{
protected:
    // The result of one painting: the picture, and the requests for images that the loader did not
    // have ready.
    struct Painted
    {
        QImage image;
        QList<ImageRequest> missing;
    };
    // Paints once into a fresh white image and loads nothing, so a test decides itself when the
    // missing images arrive.
    Painted paint(const GroupCompositeAvatarSpec &look, qreal dpr = 1, int side = 40,
                  const UserDisplayNames *names = nullptr)
    {
        Painted painted;
        // The image holds side * dpr device pixels, 80 by 80 for a side of 40 at 2x. With the
        // ratio set before the painter opens, drawing still uses logical units from 0 to side.
        painted.image = QImage(QSize(side, side) * dpr, QImage::Format_ARGB32_Premultiplied);
        painted.image.setDevicePixelRatio(dpr);
        painted.image.fill(Qt::white);
        QPainter painter(&painted.image);
        painted.missing =
            paintGroupCompositeAvatar(painter, QRectF(0, 0, side, side), look, *loader, dpr, names);
        return painted;
    }
    // Loads every request through the loader until its memory holds them.
    void loadAll(const QList<ImageRequest> &requests)
    {
        // Keeps the handles until the wait is over. The callback counts every result, whatever it
        // says, so a failed load ends the wait as well.
        std::vector<ImageLoadHandle> handles;
        int done = 0;
        for (const ImageRequest &request : requests)
            handles.push_back(loader->load(request, [&done](const ImageLoadResult &) { ++done; }));
        ASSERT_TRUE(waitFor([&] { return done == int(requests.size()); }));
    }
    // Takes logical coordinates, as the layout does, and scales them to device pixels: x = 2.45 at
    // 10x reads column 24.
    static QColor at(const QImage &image, qreal x, qreal y)
    {
        const qreal dpr = image.devicePixelRatio();
        return image.pixelColor(int(x * dpr), int(y * dpr));
    }
    // Lets each channel differ by 3, so small shifts from scaling or blending do not fail a
    // comparison.
    static bool near(QColor a, QColor b)
    {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
               std::abs(a.blue() - b.blue()) <= 3;
    }
};

TEST_F(GroupCompositeAvatarTest, WithoutMembersOrImagesPaintsTheNeutralBoxWithTheGroupIcon)
{
    const Painted painted = paint({});
    EXPECT_TRUE(painted.missing.isEmpty());
    const QColor corner = at(painted.image, 1, 1);
    EXPECT_NE(corner, QColor(Qt::white)) << "the box fills the whole avatar";
    EXPECT_EQ(at(painted.image, 38, 38), corner);
    // The icon sits in the middle, darker than the box.
    EXPECT_LT(at(painted.image, 17, 18).lightness(), corner.lightness() - 20);
}

TEST_F(GroupCompositeAvatarTest, TheFallbackImageReplacesTheIconOnceDecoded)
{
    servePng("/fallback.png", {64, 64});
    GroupCompositeAvatarSpec look;
    look.fallbackAvatarUrl = url("/fallback.png");
    // Nothing has been loaded yet, so this paint must ask for the fallback image and still draw
    // without it.
    const Painted first = paint(look);
    ASSERT_EQ(first.missing.size(), 1);
    EXPECT_EQ(first.missing[0].source, url("/fallback.png"));
    EXPECT_EQ(first.missing[0].fit, DecodeFit::Cover);
    EXPECT_FALSE(near(at(first.image, 20, 20), kServed));

    loadAll(first.missing);
    const Painted second = paint(look);
    EXPECT_TRUE(second.missing.isEmpty());
    // The corner is sampled as well as the middle, because the image has to fill the whole box and
    // not just the icon's place.
    EXPECT_TRUE(near(at(second.image, 1, 1), kServed));
    EXPECT_TRUE(near(at(second.image, 20, 20), kServed));
}

TEST_F(GroupCompositeAvatarTest, TheGroupImageCoversTheGridOnceDecodedAndAsksForDevicePixels)
{
    servePng("/group.png", {200, 100});
    GroupCompositeAvatarSpec look;
    // The spaces around the address must neither count as part of it nor keep the image from
    // loading.
    look.avatarUrl = QStringLiteral("  ") + url("/group.png") + QStringLiteral(" ");
    look.members = {member(1, QStringLiteral("甲")), member(2, QStringLiteral("乙"))};
    const Painted first = paint(look, 2);
    ASSERT_EQ(first.missing.size(), 1);
    // 40 logical pixels at a ratio of 2 need 80 device pixels each way.
    EXPECT_EQ(first.missing[0].bound, QSize(80, 80));
    // Meanwhile the grid shows on its grey.
    const QColor grey = at(first.image, 1, 1);
    EXPECT_NE(grey, QColor(Qt::white));
    // With two members the first cell spans 2.2 to 19.3 across and 11.45 to 28.55 down. The point
    // (4, 14) lies in it near a corner, away from the letter in its middle.
    EXPECT_NE(at(first.image, 4, 14), grey) << "a face box sits in the first cell";

    loadAll(first.missing);
    const Painted second = paint(look, 2);
    EXPECT_TRUE(second.missing.isEmpty());
    // The source is twice as wide as high, yet opposite corners show it: it is cropped to cover
    // the square and leaves no strip of the grid.
    EXPECT_TRUE(near(at(second.image, 1, 1), kServed));
    EXPECT_TRUE(near(at(second.image, 39, 39), kServed));
}

TEST_F(GroupCompositeAvatarTest, FacesShowTheirImagesOnlyForTheFirstNineMembers)
{
    servePng("/face.png", {32, 32});
    GroupCompositeAvatarSpec look;
    // These twelve addresses are not served, which does not matter here: paint only reports
    // requests. Numbering starts at 0, so the ninth and last one asked for is face8.
    for (int i = 0; i < 12; ++i)
        look.members.append(
            member(i + 1, QStringLiteral("m%1").arg(i), url(QStringLiteral("/face%1.png").arg(i))));
    const Painted painted = paint(look);
    ASSERT_EQ(painted.missing.size(), 9);
    EXPECT_EQ(painted.missing.last().source, url("/face8.png"));

    // Fine device pixels, to tell the face's rounded corner from its square one.
    look.members = {member(1, QStringLiteral("甲"), url("/face.png"))};
    const Painted one = paint(look, 10);
    ASSERT_EQ(one.missing.size(), 1);
    loadAll(one.missing);
    const Painted shown = paint(look, 10);
    EXPECT_TRUE(near(at(shown.image, 20, 20), kServed));
    // The single cell starts at 2.2, so 2.45 is just inside its left edge. Halfway down, that edge
    // is straight and the image reaches it.
    EXPECT_TRUE(near(at(shown.image, 2.45, 20), kServed));
    // Inside the cell's square but outside its rounded corner: the grid shows.
    EXPECT_FALSE(near(at(shown.image, 2.45, 2.45), kServed));
}

TEST_F(GroupCompositeAvatarTest, FaceLettersComeFromTheShownName)
{
    // Whole pictures are compared, so everything but the first member's name is held constant,
    // including the second member.
    const auto picture = [this](const QString &nickname, const UserDisplayNames *names = nullptr) {
        GroupCompositeAvatarSpec look;
        // The id 7 matches the key "7" of the remark table below, while member 8 has no entry
        // there.
        look.members = {member(7, nickname), member(8, QStringLiteral("Bo"))};
        return paint(look, 1, 40, names).image;
    };
    // A blank name shows "群".
    EXPECT_EQ(picture(QStringLiteral("   ")), picture(QStringLiteral("群")));
    EXPECT_NE(picture(QStringLiteral("   ")), picture(QStringLiteral("A")));
    // A remark wins over the nickname the server sent.
    const UserDisplayNames names({{QStringLiteral("7"), QStringLiteral("Zed")}}, {}, {});
    // Both directions are checked: the picture equals the one for the remark and differs from the
    // one for the nickname.
    EXPECT_EQ(picture(QStringLiteral("Amy"), &names), picture(QStringLiteral("Zed")));
    EXPECT_NE(picture(QStringLiteral("Amy"), &names), picture(QStringLiteral("Amy")));
}

TEST_F(GroupCompositeAvatarTest, TheWidgetLoadsWhatItMissesAndRepaintsWithIt)
{
    servePng("/face.png", {32, 32});
    serveMissing("/gone.png");
    GroupCompositeAvatarSpec look;
    look.members = {member(1, QStringLiteral("甲"), url("/face.png")),
                    member(2, QStringLiteral("乙"), url("/gone.png"))};
    auto *avatar = place(new GroupCompositeAvatar(look, 40), {10, 10, 40, 40});
    EXPECT_EQ(avatar->size(), QSize(40, 40));
    // Each round repaints before it reads the count. Read before any painting, a count of zero
    // could simply mean that nothing had been asked for yet.
    ASSERT_TRUE(waitFor([avatar] {
        avatar->repaint();
        return avatar->loadingCount() == 0;
    }));
    const QImage shown = test::renderWidget(*avatar, 1);
    const QList<QRectF> cells = groupAvatarFaceCells(2, 40);
    // The cell centres come from the same layout function that the tests above check against
    // hand-computed numbers.
    EXPECT_TRUE(near(at(shown, cells[0].center().x(), cells[0].center().y()), kServed));
    EXPECT_FALSE(near(at(shown, cells[1].center().x(), cells[1].center().y()), kServed));
    // A failed image is not asked for again at every paint.
    avatar->repaint();
    EXPECT_EQ(avatar->loadingCount(), 0);
}

TEST_F(GroupCompositeAvatarTest, ReachesAssistiveTechnologyAsANamedGraphic)
{
    auto *avatar = place(new GroupCompositeAvatar({}, 48), {10, 10, 48, 48});
    // The name is read twice through one interface: first the default, then the name set on the
    // widget, which must replace it.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(avatar);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Graphic);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("群头像"));
    avatar->setAccessibleName(QStringLiteral("周末徒步小分队"));
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("周末徒步小分队"));
    EXPECT_EQ(avatar->size(), QSize(48, 48));
}

// Every case side by side at 40 and 88 px, written at 1x and 2x for a person
// to look at (SORVANE_TEST_OUTPUT_DIR).
TEST_F(GroupCompositeAvatarTest, Snapshots)
{
    server.serve("/scene.png", test::cacheableImageResponse(test::scenicPngBytes({300, 200})));
    servePng("/face.png", {64, 64}, QColor(0xE0, 0x9A, 0x5B));
    const QStringList names = {
        QStringLiteral("星河旅人"), QStringLiteral("Momo"),           QStringLiteral("林间晚风"),
        QStringLiteral(" "),        QStringLiteral("👍🏽阿青"), QStringLiteral("山野来信"),
        QStringLiteral("zed"),      QStringLiteral("周末"),           QStringLiteral("9号"),
        QStringLiteral("多余")};
    // The sheet is sized to hold both sets: the small row ends at 8 + 7 * 46 + 40 = 370 across,
    // the large grid at 8 + 3 * 96 + 88 = 384 across and 56 + 102 + 88 = 246 down.
    auto *sheet = place(new QWidget, {0, 0, 390, 260});
    const int counts[] = {0, 1, 2, 3, 4, 5, 9, 12};
    QList<GroupCompositeAvatar *> avatars;
    for (int row = 0; row < 2; ++row) {
        const qreal side = row == 0 ? 40 : 88;
        for (int i = 0; i < 8; ++i) {
            GroupCompositeAvatarSpec look;
            // Only the second member has an image, so letters and a picture appear side by side.
            // The names repeat after ten, which the case of twelve needs.
            for (int m = 0; m < counts[i]; ++m)
                look.members.append(
                    member(m + 1, names[m % names.size()], m == 1 ? url("/face.png") : QString()));
            // The large case without members shows a group image instead, while the small one
            // keeps the neutral box.
            if (row == 1 && i == 0)
                look.avatarUrl = url("/scene.png");
            auto *avatar = new GroupCompositeAvatar(look, side, sheet);
            // The small avatars stand in one row of eight, the large ones in two rows of four: i =
            // 5 falls in column 1 of the second row.
            const int x = row == 0 ? 8 + i * 46 : 8 + (i % 4) * 96;
            const int y = row == 0 ? 8 : 56 + (i / 4) * 102;
            avatar->move(x, y);
            avatar->show();
            avatars.append(avatar);
        }
    }
    // Every avatar is repainted before any count is read, so the snapshot waits until all of them
    // have finished loading.
    ASSERT_TRUE(waitFor([&] {
        for (GroupCompositeAvatar *a : avatars)
            a->repaint();
        return std::all_of(avatars.begin(), avatars.end(),
                           [](const GroupCompositeAvatar *a) { return a->loadingCount() == 0; });
    }));
    test::saveSnapshots(*sheet, QStringLiteral("group_composite_avatar"));
}

} // namespace
} // namespace orvat
