/*
 * Checks the rules behind a post's image grid as plain calls with expected values, without a
 * widget, a network or a clock. One group turns a cell count and a width into rectangles, and
 * another turns the state of a request into cells, placeholders and a status line. The rest name
 * saved images and find a tapped image in a fresh set. The helpers number their addresses, with
 * t1, p1 and d1 as thumbnail, preview and download of the first image, so a result shows which
 * address was chosen.
 */
#include "app/components/post/post_image_album_file_name.h"
#include "app/components/post/post_image_album_media.h"
#include "app/components/post/post_media_grid_display.h"
#include "app/components/post/post_media_grid_layout.h"
#include "app/core/errors/api_exception.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

using State = PostMediaGridResult::State;

// Four images form a square of two by two, not a row of three and one left over; three columns are
// used for three images and again from five on.
TEST(PostMediaGridLayout, CountsColumnsAndPlacesSquareCellsFourApartEightBelowTheText)
{
    struct Case
    {
        int cells;
        int columns;
        int rows;
    };
    const Case cases[] = {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {4, 2, 2}, {5, 3, 2},
                          {6, 3, 2}, {7, 3, 3}, {9, 3, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cells);
        EXPECT_EQ(postMediaGridColumns(c.cells), c.columns);
        if (c.cells == 1)
            continue;
        const PostMediaGridGeometry g = layoutPostMediaGrid(364, {.cellCount = c.cells});
        ASSERT_EQ(g.cells.size(), c.cells);
        // The division drops the remainder: at 364, two columns give (364 - 4) / 2 = 180 and three
        // give (364 - 8) / 3 = 118. Nine cells are then 8 + 3 * 118 + 2 * 4 = 370 high.
        const int side = (364 - (c.columns - 1) * 4) / c.columns;
        EXPECT_EQ(g.cells.first(), QRect(0, 8, side, side));
        // QRect::bottom() is the last pixel row inside the rectangle, hence the + 1.
        EXPECT_EQ(g.cells.last().bottom() + 1, g.height);
        EXPECT_EQ(g.height, 8 + c.rows * side + (c.rows - 1) * 4);
        if (c.cells > c.columns) {
            // The first cell of the second row sits under the first, 4 below it.
            EXPECT_EQ(g.cells.at(c.columns).topLeft(), QPoint(0, 8 + side + 4));
        }
        if (c.columns > 1) {
            EXPECT_EQ(g.cells.at(1).left(), side + 4);
        }
    }
    // Ten cells are never drawn.
    EXPECT_EQ(layoutPostMediaGrid(364, {.cellCount = 12}).cells.size(), 9);
}

TEST(PostMediaGridLayout, ASingleImageTakesItsRatioHeldBetweenThreeQuartersAndSixteenNinths)
{
    struct Case
    {
        const char *what;
        std::optional<qreal> ratio;
        int height; // for a width of 360
    };
    // 360 / (16 / 9) = 202.5 becomes 203, and 360 / 0.75 = 480. A ratio that is unknown or 0 gets
    // the 16 by 9 shape, so the cell has a height before anything is known of the image.
    const Case cases[] = {
        {"unknown yet", std::nullopt, 203},   {"tall 0.5", 0.5, 480},
        {"wide 2.5", 2.5, 203},               {"square", 1.0, 360},
        {"no usable ratio", 0.0, 203},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PostMediaGridGeometry g =
            layoutPostMediaGrid(360, {.cellCount = 1, .singleRatio = c.ratio});
        ASSERT_EQ(g.cells.size(), 1);
        EXPECT_EQ(g.cells.first(), QRect(0, 8, 360, c.height));
    }
    EXPECT_DOUBLE_EQ(clampedSingleImageRatio(0.5), 0.75);
    EXPECT_DOUBLE_EQ(clampedSingleImageRatio(2.5), 16.0 / 9.0);
    // The maximum width bounds a single image.
    const PostMediaGridGeometry bounded =
        layoutPostMediaGrid(360, {.cellCount = 1, .singleRatio = 1.0, .maxWidth = 200});
    EXPECT_EQ(bounded.cells.first(), QRect(0, 8, 200, 200));
}

TEST(PostMediaGridLayout, StatusLineAndButtonAddTheirRowsAndNothingTakesNoHeight)
{
    // With nothing to show, even the 8 pixels below the text are left out.
    EXPECT_EQ(layoutPostMediaGrid(360, {}).height, 0);
    const PostMediaGridGeometry line = layoutPostMediaGrid(360, {.statusLine = true});
    EXPECT_EQ(line.statusLine, QRect(0, 8, 360, 28));
    // Three cells at 364 are 118 high and end at 126, so the line starts at 130.
    const PostMediaGridGeometry under =
        layoutPostMediaGrid(364, {.cellCount = 3, .statusLine = true});
    EXPECT_EQ(under.statusLine.top(), under.cells.first().bottom() + 1 + 4);
    // The button takes the place of the images: four cells are asked for, yet none is laid out.
    const PostMediaGridGeometry button =
        layoutPostMediaGrid(360, {.cellCount = 4, .unavailableButton = true});
    EXPECT_TRUE(button.cells.isEmpty());
    EXPECT_EQ(button.unavailableButton, QRect(0, 8, 360, 36));
}

// listed is how many images the set holds and total is what it claims, so 9 listed of 12 makes an
// incomplete set. A total of nullopt is one the service did not give.
PostMediaSet mediaSet(int listed, std::optional<int> total, bool complete, bool available = true)
{
    PostMediaSet set;
    set.postId = 7;
    set.available = available;
    set.imageTotal = total;
    set.complete = complete;
    for (int i = 0; i < listed; ++i) {
        PostMedia media;
        media.assetId = QString::number(i + 1);
        media.thumbnailUrl = QStringLiteral("https://img.test/t%1.jpg").arg(i + 1);
        media.previewUrl = QStringLiteral("https://img.test/p%1.jpg").arg(i + 1);
        media.downloadUrl = QStringLiteral("https://img.test/d%1.jpg").arg(i + 1);
        set.images.append(media);
    }
    return set;
}

PostMediaGridResult loaded(PostMediaSet set)
{
    return {State::Loaded, std::move(set), nullptr};
}

// make_exception_ptr stores a copy, so the result does not depend on the argument's lifetime.
PostMediaGridResult failed(ApiException error)
{
    return {State::Failed, std::nullopt, std::make_exception_ptr(error)};
}

ApiException apiError(ApiExceptionType type, std::optional<int> status)
{
    return ApiException(type, QStringLiteral("x"), {.statusCode = status});
}

TEST(PostMediaGridDisplay, WhatEachStateOfTheRequestShows)
{
    // Twelve images are counted but only three addresses given, so a fallback that shows two cells
    // and names 12 must draw on both.
    PostMediaGridInput twelve{.postId = 7,
                              .assetUrls = {QStringLiteral("https://img.test/a.jpg"),
                                            QStringLiteral("https://img.test/b.jpg"),
                                            QStringLiteral("https://img.test/c.jpg")},
                              .assetCount = 12};
    PostMediaGridInput coverOnly{.postId = 8, .coverUrl = QStringLiteral("https://img.test/cover.jpg")};
    struct Case
    {
        const char *what;
        PostMediaGridInput input;
        PostMediaGridResult result;
        PostMediaGridContext context;
        int placeholders;
        int cells;
        const char *status;
        bool tappable;
        bool unavailableOnly;
    };
    // An empty result means that the request is pending. Placeholders follow the count, capped at
    // nine, or else the number shown last time. After a failure the post's own images stand in,
    // two at most, or its cover if it has none. Status 401 and 403 win over the exception type and
    // leave only the button. The compatibility wording comes from the mode and not from the error:
    // the 405 case carries the message "x" and still reads 兼容显示.
    const Case cases[] = {
        {"pending with 12 images: nine placeholders", twelve, {}, {}, 9, 9, "", false, false},
        {"pending, count unknown, none shown before", coverOnly, {}, {}, 0, 0, "图片加载中…", false,
         false},
        {"pending, count unknown, shown 3 before", coverOnly, {}, {.lastShownCount = 3}, 3, 3, "",
         false, false},
        {"incomplete set of 12 listing 9", twelve, loaded(mediaSet(9, 12, false)), {}, 0, 9,
         "图片未完整加载 · 共12张，点击重试", true, false},
        {"complete set", twelve, loaded(mediaSet(4, 4, true)), {}, 0, 4, "", false, false},
        {"unavailable set shows nothing", twelve, loaded(mediaSet(0, std::nullopt, false, false)),
         {}, 0, 0, "", false, false},
        {"compatibility failure shows the first two own images", twelve,
         failed(ApiException(ApiExceptionType::business, QStringLiteral("兼容显示"),
                             {.statusCode = 404})),
         {.compatibilityMode = true}, 0, 2, "兼容显示 · 共12张，点击重试", true, false},
        {"compatibility without own images shows the cover", coverOnly,
         failed(apiError(ApiExceptionType::business, 405)), {.compatibilityMode = true}, 0, 1,
         "兼容显示，点击重试", true, false},
        {"connection failure: own images, not compatibility", twelve,
         failed(apiError(ApiExceptionType::connection, std::nullopt)), {}, 0, 2,
         "图片未完整加载 · 共12张，点击重试", true, false},
        {"time-out", coverOnly, failed(apiError(ApiExceptionType::timeout, std::nullopt)), {}, 0, 1,
         "图片未完整加载，点击重试", true, false},
        {"server failure", twelve, failed(apiError(ApiExceptionType::server, 500)), {}, 0, 2,
         "图片未完整加载 · 共12张，点击重试", true, false},
        {"a bad answer shows no images", twelve,
         failed(apiError(ApiExceptionType::invalidResponse, std::nullopt)), {}, 0, 0,
         "图片未完整加载 · 共12张，点击重试", true, false},
        {"401 as a server failure: only the button", twelve,
         failed(apiError(ApiExceptionType::server, 401)), {}, 0, 0, "", false, true},
        {"403", twelve, failed(apiError(ApiExceptionType::business, 403)), {}, 0, 0, "", false,
         true},
        {"marked unavailable", twelve, loaded(mediaSet(4, 4, true)), {.markedUnavailable = true}, 0,
         0, "", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PostMediaGridDisplay shown = postMediaGridDisplay(c.input, c.result, c.context);
        EXPECT_EQ(shown.placeholders, c.placeholders);
        EXPECT_EQ(shown.cellCount(), c.cells);
        EXPECT_EQ(shown.statusText, QString::fromUtf8(c.status));
        EXPECT_EQ(shown.statusTappable, c.tappable);
        EXPECT_EQ(shown.unavailableOnly, c.unavailableOnly);
    }
}

TEST(PostMediaGridDisplay, CellsSkipBlankAddressesAndASingleCellShowsTheFullImage)
{
    // The second image keeps its preview address and still gets no cell, so the second cell is t3:
    // a preview alone is not enough for the grid.
    PostMediaSet set = mediaSet(3, 3, true);
    set.images[1].thumbnailUrl = QStringLiteral(" ");
    set.images[1].downloadUrl.clear();
    const PostMediaGridDisplay shown =
        postMediaGridDisplay({.postId = 7, .assetCount = 3}, loaded(set), {});
    ASSERT_EQ(shown.cells.size(), 2);
    EXPECT_EQ(shown.cells.at(1).gridUrl, QStringLiteral("https://img.test/t3.jpg"));
    // Complete: the total is the number listed, blank ones included.
    EXPECT_EQ(shown.total, 3);

    // With preview and download gone, the full image is found by dropping the x-oss-process query
    // from the thumbnail's address.
    PostMediaSet one = mediaSet(1, 1, true);
    one.images[0].previewUrl.clear();
    one.images[0].downloadUrl.clear();
    one.images[0].thumbnailUrl =
        QStringLiteral("https://img.test/t1.jpg?x-oss-process=style/thumb");
    const PostMediaGridDisplay single =
        postMediaGridDisplay({.postId = 7, .assetCount = 1}, loaded(one), {});
    ASSERT_EQ(single.cells.size(), 1);
    EXPECT_EQ(single.cells.first().singleUrl, QStringLiteral("https://img.test/t1.jpg"));

    // No content at all: nothing, whatever the result.
    EXPECT_TRUE(postMediaGridDisplay({.postId = 7, .assetCount = 0}, loaded(set), {}).isEmpty());
}

TEST(PostMediaGridDisplay, CellNamesCarryTheTotalWhenKnown)
{
    // The index starts at 0 and the spoken number at 1, so index 2 is the third image.
    EXPECT_EQ(postMediaCellAccessibleName(0, 12), QStringLiteral("查看第1张图片，共12张"));
    EXPECT_EQ(postMediaCellAccessibleName(2, std::nullopt), QStringLiteral("查看第3张图片"));
}

TEST(PostImageFileName, TheAssetIdFromTheServiceCannotNameAPath)
{
    // Replacement is one underscore per character: the seven between "a" and "etc" in the longest
    // case become seven. A single dot survives, as in photo.v2, but a run of dots is replaced
    // whole. 图片 and the space after it give three underscores, so characters are counted and not
    // UTF-8 bytes.
    const std::pair<const char *, const char *> cases[] = {
        {"a1b2", "post-7-a1b2"},
        {"../x", "post-7-___x"},
        {"..", "post-7-__"},
        {"a/../../etc/passwd", "post-7-a_______etc_passwd"},
        {"photo.v2-final_1", "post-7-photo.v2-final_1"},
        {"..\\..\\win", "post-7-______win"},
        {"图片 1", "post-7-___1"},
        {"a...b", "post-7-a___b"},
    };
    for (const auto &[asset, name] : cases) {
        SCOPED_TRACE(asset);
        const QString shown = postImageFileName(7, QString::fromUtf8(asset));
        EXPECT_EQ(shown, QString::fromUtf8(name));
        // These two hold for every row whatever its expected name says, so a mistaken expectation
        // cannot let a path through.
        EXPECT_FALSE(shown.contains(QStringLiteral("..")));
        EXPECT_FALSE(shown.contains(QLatin1Char('/')));
    }
}

TEST(PostAlbumIndex, TheFreshSetMustHoldTheShownImagesInOrder)
{
    const PostMediaSet set = mediaSet(4, 4, true);
    const QString t1 = QStringLiteral("https://img.test/t1.jpg");
    const QString t2 = QStringLiteral("https://img.test/t2.jpg");
    const QString t3 = QStringLiteral("https://img.test/t3.jpg");
    const QString d4 = QStringLiteral("https://img.test/d4.jpg");
    struct Case
    {
        const char *what;
        QStringList shown;
        int tapped;
        int index;
    };
    // The tap counts within the shown images and the result within the fresh set: with t1 and t3
    // shown, tap 1 means t3, which is index 2 there. One missing or reordered image gives -1 for
    // the whole album, even if the tapped one is still present, as t1 is beside the lost t9.
    const Case cases[] = {
        {"same images", {t1, t2, t3}, 1, 1},
        {"one skipped in between", {t1, t3}, 1, 2},
        {"matched by another of its addresses", {t1, d4}, 1, 3},
        {"order changed", {t2, t1}, 0, -1},
        {"an image gone", {t1, QStringLiteral("https://img.test/t9.jpg")}, 0, -1},
        {"tap outside", {t1}, 3, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(postAlbumIndexOf(set, c.shown, c.tapped), c.index);
    }
}

} // namespace
} // namespace orvat
