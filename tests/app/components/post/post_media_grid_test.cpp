/*
 * Runs the grid widget end to end: a post is bound, its images are asked for in a batch, the
 * answer is drawn, and taps open the album or ask again. The fixture's world plays the service, so
 * a test first sets what will be answered, then binds a grid, lets the batch out with flushBatch()
 * and waits for the images. The post ids in mediaRequests() show whether a request was sent,
 * dropped, shared or repeated. Time moves through advance(), which lets the tests stop just before
 * and just after a delay.
 */
#include "app/components/common/image_viewer/orvat_image_album.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/components/post/post_image_album.h"
#include "app/components/post/post_media_grid.h"
#include "post_media_grid_world.h"
#include "tests/app/components/common/widget_snapshot.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace orvat::test {
namespace {

using namespace std::chrono_literals;

class PostMediaGridTest : public PostMediaGridWorld
{
protected:
    QString toastText() const
    {
        OrvatToastPresenter *presenter = OrvatToastPresenter::of(page);
        return presenter && presenter->currentToast() ? presenter->currentToast()->message()
                                                      : QString();
    }
    // The cells come first and the status line or button after them, so last() is the line when
    // there is one and the last cell otherwise.
    static QStringList accessibleNames(PostMediaGrid *grid)
    {
        QStringList names;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(grid);
        for (int i = 0; face && i < face->childCount(); ++i)
            names.append(face->child(i)->text(QAccessible::Name));
        return names;
    }
    static QAccessibleInterface *accessibleChild(PostMediaGrid *grid, int index)
    {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(grid);
        return face ? face->child(index) : nullptr;
    }
    // This is also true for a grid without cells, so a caller that needs images has to check
    // cellUrls() as well.
    bool allLoaded(PostMediaGrid *grid)
    {
        for (int i = 0; i < grid->cellUrls().size(); ++i) {
            if (!grid->cellLoaded(i))
                return false;
        }
        return true;
    }
    // Sizes the grid to its height for its width, as a list row would.
    void fit(PostMediaGrid *grid) { grid->resize(grid->width(), grid->heightForWidth(grid->width())); }
    // EXPECT is used because gtest's ASSERT does not compile in a function that returns a value.
    // The grid is fitted after loading, since its height depends on what it ended up showing.
    PostMediaGrid *loadedGrid(const PostMediaGridInput &input, QRect geometry = {16, 16, 358, 400})
    {
        PostMediaGrid *shown = grid(input, geometry);
        flushBatch();
        EXPECT_TRUE(waitFor([&] { return !shown->cellUrls().isEmpty() && allLoaded(shown); }));
        fit(shown);
        settle();
        return shown;
    }
    // Returns null when the album is refused. A refusal shows a toast, so waiting for either one
    // covers both outcomes; a toast still on screen from before would end the wait at once.
    PostImageAlbum *openAlbumAt(PostMediaGrid *grid, int cell)
    {
        click(grid, grid->cellRect(cell).center());
        waitFor([&] { return PostImageAlbum::openIn(window.get()) || !toastText().isEmpty(); });
        advance(400ms);
        return PostImageAlbum::openIn(window.get());
    }
};

TEST_F(PostMediaGridTest, TwelveImagesShowNinePlaceholdersThenTheIncompleteStatusLineRetries)
{
    const QList<ServedImage> served = servedImages(7, 9);
    // The service lists nine images of twelve and calls the set incomplete. The answer is then
    // held, so that the placeholders can be checked before it arrives.
    setMedia(7, served, 12, false);
    holdMedia();
    PostMediaGrid *shown = grid({.postId = 7, .assetCount = 12});
    EXPECT_EQ(shown->placeholderCount(), 9);
    EXPECT_EQ(shown->cellCount(), 9);
    EXPECT_TRUE(shown->statusText().isEmpty());
    fit(shown);
    saveSnapshots(*shown, QStringLiteral("post_media_grid_placeholders_12"));

    flushBatch();
    EXPECT_EQ(mediaRequests(), QStringList{QStringLiteral("7")});
    ASSERT_TRUE(answerHeldMedia());
    ASSERT_TRUE(waitFor([&] { return !shown->statusText().isEmpty() && allLoaded(shown); }));
    EXPECT_EQ(shown->placeholderCount(), 0);
    EXPECT_EQ(shown->cellCount(), 9);
    EXPECT_EQ(shown->statusText(), QStringLiteral("图片未完整加载 · 共12张，点击重试"));
    EXPECT_TRUE(shown->statusTappable());
    // Nine cells and the status line make ten children.
    const QStringList names = accessibleNames(shown);
    ASSERT_EQ(names.size(), 10);
    EXPECT_EQ(names.first(), QStringLiteral("查看第1张图片，共12张"));
    EXPECT_EQ(names.at(8), QStringLiteral("查看第9张图片，共12张"));
    EXPECT_EQ(names.last(), QStringLiteral("图片未完整加载 · 共12张，点击重试"));
    EXPECT_EQ(accessibleChild(shown, 0)->role(), QAccessible::Button);
    fit(shown);
    saveSnapshots(*shown, QStringLiteral("post_media_grid_12_incomplete"));

    // Tapping the line asks again, past the cache.
    click(shown, shown->statusRect().center());
    flushBatch();
    EXPECT_EQ(mediaRequests().size(), 2);
    // Answers are still being held, so the repeated request needs a release of its own.
    ASSERT_TRUE(answerHeldMedia());
}

TEST_F(PostMediaGridTest, CellsFollowTheImageCountAndEachOneIsNamedForAssistiveTechnology)
{
    struct Case
    {
        int count;
        int columns;
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{4, 2}, Case{5, 3}, Case{9, 3}}) {
        SCOPED_TRACE(c.count);
        // Each count gets its own post id, so no case can be answered with the images of an
        // earlier one.
        const qint64 postId = 100 + c.count;
        servedImages(postId, c.count, {160, 120});
        PostMediaGrid *shown = loadedGrid({.postId = postId, .assetCount = c.count});
        ASSERT_EQ(shown->cellCount(), c.count);
        EXPECT_TRUE(shown->statusText().isEmpty());
        // Two columns give (358 - 4) / 2 = 177 and three give (358 - 8) / 3 = 116, so the third
        // cell of a row starts at 2 * 120 = 240.
        const int side = (358 - (c.columns - 1) * 4) / c.columns;
        if (c.count > 1) {
            EXPECT_EQ(shown->cellRect(0), QRect(0, 8, side, side));
            EXPECT_EQ(shown->cellRect(c.columns - 1).left(), (c.columns - 1) * (side + 4));
        }
        if (c.count > c.columns) {
            EXPECT_EQ(shown->cellRect(c.columns).topLeft(), QPoint(0, 8 + side + 4));
        }
        // arg() replaces every %1, so the one number fills both places: the last image is also the
        // total.
        EXPECT_EQ(accessibleNames(shown).last(),
                  QStringLiteral("查看第%1张图片，共%1张").arg(c.count));
        saveSnapshots(*shown, QStringLiteral("post_media_grid_%1").arg(c.count));
        delete shown;
    }
}

TEST_F(PostMediaGridTest, ASingleImageIsShownWholeAtItsRatioHeldInBounds)
{
    struct Case
    {
        qint64 postId;
        QSize size;
        int height; // for the width of 358
    };
    // A ratio of 100 / 200 = 0.5 is held at 0.75, and 358 / 0.75 gives 477. 250 / 100 = 2.5 is
    // held at 16 / 9, and 358 * 9 / 16 gives 201. The square lies within the bounds and stays 358
    // high.
    for (const Case c : {Case{11, {100, 200}, 477}, Case{12, {250, 100}, 201},
                         Case{13, {300, 300}, 358}}) {
        SCOPED_TRACE(c.postId);
        const QString url = servePng(QStringLiteral("/single/%1.png").arg(c.postId), c.size);
        setMedia(c.postId, {{QStringLiteral("a"), url}}, 1, true);
        PostMediaGrid *shown = loadedGrid({.postId = c.postId, .assetCount = 1});
        EXPECT_EQ(shown->heightForWidth(358), 8 + c.height);
        EXPECT_EQ(shown->cellRect(0), QRect(0, 8, 358, c.height));
        saveSnapshots(*shown, QStringLiteral("post_media_grid_single_%1").arg(c.postId));
        delete shown;
    }
}

TEST_F(PostMediaGridTest, CompatibilityModeShowsThePostsCoverAndLaterGridsDoNotAsk)
{
    // The 404 is what switches to compatibility mode. The first grid finds this out by asking; the
    // second relies on what the first one learnt.
    failMedia(404);
    const QString cover = servePng(QStringLiteral("/cover.png"), {200, 150});
    PostMediaGrid *first = grid({.postId = 20, .coverUrl = cover});
    // No count to draw placeholders for: a line says it is coming.
    EXPECT_EQ(first->cellCount(), 0);
    EXPECT_EQ(first->statusText(), QStringLiteral("图片加载中…"));
    EXPECT_FALSE(first->statusTappable());
    fit(first);
    saveSnapshots(*first, QStringLiteral("post_media_grid_loading_line"));
    flushBatch();
    ASSERT_TRUE(waitFor([&] { return first->statusTappable() && allLoaded(first); }));
    EXPECT_EQ(first->cellUrls(), QStringList{cover});
    EXPECT_EQ(first->statusText(), QStringLiteral("兼容显示，点击重试"));
    fit(first);
    saveSnapshots(*first, QStringLiteral("post_media_grid_compatibility"));

    const QStringList own = {servePng(QStringLiteral("/own1.png"), {120, 120}),
                             servePng(QStringLiteral("/own2.png"), {120, 120}),
                             servePng(QStringLiteral("/own3.png"), {120, 120})};
    PostMediaGrid *second =
        grid({.postId = 21, .assetUrls = own, .assetCount = 3}, {16, 420, 358, 200});
    // The second grid falls back without a request of its own, so the count of requests below
    // stays at 1.
    advance(20ms);
    EXPECT_EQ(second->cellUrls().size(), 2) << "the first two of the post's own images";
    EXPECT_EQ(second->statusText(), QStringLiteral("兼容显示 · 共3张，点击重试"));
    EXPECT_EQ(mediaRequests().size(), 1);
}

TEST_F(PostMediaGridTest, AnUnauthorisedAnswerShowsOnlyTheUnavailableButton)
{
    // The two images are ready to be served, but the failure hides them until clearMediaFailure()
    // lifts it.
    failMedia(401, 40101);
    servedImages(25, 2);
    PostMediaGrid *shown = grid({.postId = 25, .assetCount = 2});
    flushBatch();
    ASSERT_TRUE(waitFor([&] { return shown->showsUnavailableButton(); }));
    EXPECT_EQ(shown->cellCount(), 0);
    EXPECT_TRUE(shown->statusText().isEmpty());
    EXPECT_EQ(accessibleNames(shown), QStringList{QStringLiteral("图片暂不可用，点击重试")});
    EXPECT_EQ(accessibleChild(shown, 0)->role(), QAccessible::Button);
    fit(shown);
    saveSnapshots(*shown, QStringLiteral("post_media_grid_unavailable"));

    clearMediaFailure();
    // The tap alone asks again; the grid keeps its post and needs no new bind.
    click(shown, shown->unavailableButtonRect().center());
    flushBatch();
    ASSERT_TRUE(waitFor([&] { return shown->cellUrls().size() == 2; }));
    EXPECT_FALSE(shown->showsUnavailableButton());
}

TEST_F(PostMediaGridTest, LeavingThePostBeforeItsBatchIsSentCancelsItsRequestOnly)
{
    servedImages(30, 1);
    servedImages(31, 2);
    servedImages(32, 3);
    PostMediaGrid *shown = grid({.postId = 30, .assetCount = 1});
    // A pooled card moves to another post within the frame.
    shown->bind({.postId = 31, .assetCount = 2});
    // Post 30 was still waiting in the batch when the grid moved on, so only 31 goes out.
    flushBatch();
    EXPECT_EQ(mediaRequests(), QStringList{QStringLiteral("31")});
    ASSERT_TRUE(waitFor([&] { return shown->cellUrls().size() == 2; }));

    // Hidden before the batch: nothing is sent for it.
    shown->bind({.postId = 32, .assetCount = 3});
    // Out of view the grid lets go of its post, which takes the waiting request out of the batch.
    shown->setPlacedInView(false);
    EXPECT_FALSE(shown->holdsPost());
    advance(100ms);
    EXPECT_EQ(mediaRequests().size(), 1);

    // Hidden after sending: the request runs on, and coming back joins it.
    holdMedia();
    shown->setPlacedInView(true);
    // Here the request does go out, and its answer stays held while the grid leaves and comes
    // back.
    flushBatch();
    shown->setPlacedInView(false);
    advance(100ms);
    shown->setPlacedInView(true);
    advance(100ms);
    ASSERT_TRUE(answerHeldMedia());
    ASSERT_TRUE(waitFor([&] { return shown->cellUrls().size() == 3; }));
    // Post 32 appears once: its first request was dropped before sending, and on the last return
    // the grid joined the one under way.
    EXPECT_EQ(mediaRequests(), (QStringList{QStringLiteral("31"), QStringLiteral("32")}));
}

TEST_F(PostMediaGridTest, AGridDestroyedBeforeItsBatchIsSentSaysNothingAsItGoes)
{
    servedImages(30, 1);
    PostMediaGrid *shown = grid({.postId = 30, .assetCount = 1});
    ASSERT_TRUE(shown->holdsPost());
    // A list row listens like this, and is destroyed before the grid it holds.
    int heard = 0;
    // A signal sent while the grid is being destroyed would reach a row that is already partly
    // gone, so letting go of the post there has to stay silent.
    QObject::connect(shown, &PostMediaGrid::contentHeightChanged, [&heard] { ++heard; });

    delete shown;

    EXPECT_EQ(heard, 0);
    // The waiting request must go with the grid; otherwise the batch would still ask for post 30.
    advance(100ms);
    EXPECT_TRUE(mediaRequests().isEmpty());
}

TEST_F(PostMediaGridTest, InAPlainScrollAreaTheGridAsksOnceScrolledIntoView)
{
    servedImages(41, 2);
    auto *area = new QScrollArea(page);
    area->setGeometry(0, 0, 390, 300);
    auto *content = new QWidget;
    content->resize(374, 1400);
    auto *shown = new PostMediaGrid(content);
    shown->bind({.postId = 41, .assetCount = 2});
    // The post is bound first because the height counts its placeholders: two cells give 8 + 177 =
    // 185, so the grid spans 900 to 1085, far below the 300 pixels in view.
    shown->setGeometry(8, 900, 358, shown->heightForWidth(358));
    area->setWidget(content);
    area->show();
    settle();
    advance(200ms);
    EXPECT_FALSE(shown->holdsPost());
    EXPECT_TRUE(mediaRequests().isEmpty());

    // At 700 the area shows about 700 to 1000, which takes in the top of the grid at 900. The
    // scroll alone is not enough: the grid takes its post 50 ms later, so 49 is too early and one
    // more does it.
    area->verticalScrollBar()->setValue(700);
    advance(49ms);
    EXPECT_FALSE(shown->holdsPost()) << "within the 50 ms after scrolling";
    advance(1ms);
    EXPECT_TRUE(shown->holdsPost());
    flushBatch();
    EXPECT_EQ(mediaRequests(), QStringList{QStringLiteral("41")});
    ASSERT_TRUE(waitFor([&] { return shown->cellUrls().size() == 2; }));

    area->verticalScrollBar()->setValue(0);
    advance(50ms);
    EXPECT_FALSE(shown->holdsPost()) << "out of view it lets the post go";
}

TEST_F(PostMediaGridTest, TheAlbumOpensAtTheTappedImageAndSavesUnderASafeName)
{
    const QString a = servePng(QStringLiteral("/album/a.png"), {300, 200});
    const QString b = servePng(QStringLiteral("/album/b.png"), {200, 300}, Qt::darkRed);
    // The first asset id reads as a path, so the saved name below shows that it has been made
    // harmless to the file system.
    setMedia(50, {{QStringLiteral("../x"), a}, {QStringLiteral("b"), b}}, 2, true);
    PostMediaGrid *shown = loadedGrid({.postId = 50, .assetCount = 2});
    PostImageAlbum *album = openAlbumAt(shown, 1);
    ASSERT_TRUE(album);
    EXPECT_EQ(album->album()->currentIndex(), 1);
    EXPECT_EQ(album->album()->count(), 2);
    EXPECT_TRUE(album->saveButton()->isVisible());
    saveSnapshots(*window, QStringLiteral("post_image_album"));

    // The album was opened at the second image and moves to the first before saving, so name,
    // address and toast must follow the image on screen and not the one tapped.
    album->album()->moveTo(0);
    click(album->saveButton(), album->saveButton()->rect().center());
    ASSERT_TRUE(waitFor([&] { return !saves.isEmpty(); }));
    settle();
    EXPECT_EQ(saves.first().name, QStringLiteral("post-50-___x"));
    EXPECT_EQ(saves.first().url, a);
    // 10485760 is 10 * 1024 * 1024.
    EXPECT_EQ(saves.first().options.maxBytes, std::optional<qint64>(10485760));
    EXPECT_EQ(toastText(), QStringLiteral("已保存第1张图片"));
    // The callback is copied so that it can be asked again after the album has closed. A write
    // under way consults it to learn whether it may still finish.
    const std::function<bool()> canWrite = saves.first().options.canWrite;
    ASSERT_TRUE(canWrite);
    EXPECT_TRUE(canWrite());

    // Another account: the album closes and a write still on its way stops.
    setIdentity(2);
    advance(400ms);
    EXPECT_FALSE(PostImageAlbum::openIn(window.get()));
    EXPECT_FALSE(canWrite());
}

TEST_F(PostMediaGridTest, TheAlbumStaysClosedWhenTheImagesChangedOrAreNoLongerVisible)
{
    const QList<ServedImage> served = servedImages(60, 3);
    PostMediaGrid *shown = loadedGrid({.postId = 60, .assetCount = 3});
    // Only the order changes, after the grid has loaded. The tap is checked against the fresh set,
    // where the shown images are no longer in sequence, so no album opens.
    setMedia(60, {served.at(1), served.at(0), served.at(2)}, 3, true);
    EXPECT_FALSE(openAlbumAt(shown, 0));
    EXPECT_EQ(toastText(), QStringLiteral("图片暂不可用，请重试"));
    EXPECT_FALSE(shown->isOpeningAlbum());
    // A changed order is no loss of access, so the grid keeps its images and only the toast tells
    // of it.
    EXPECT_FALSE(shown->showsUnavailableButton());

    // The viewer may no longer see them: the grid says so.
    setUnavailable(60);
    // The same text is expected again, so the first toast has to be gone; left on screen it would
    // end the wait in openAlbumAt() and match by itself.
    advance(4s);
    EXPECT_FALSE(openAlbumAt(shown, 0));
    EXPECT_EQ(toastText(), QStringLiteral("图片暂不可用，请重试"));
    EXPECT_TRUE(shown->showsUnavailableButton());
}

TEST_F(PostMediaGridTest, AnImageOutsideOurOriginsIsNotOfferedForSaving)
{
    // Both images load in the grid from the test's own server. Only the first one's preview is
    // then moved elsewhere, so the second shows that saving is decided image by image.
    setMedia(70,
             {{QStringLiteral("t"), servePng(QStringLiteral("/plain/t.png"), {120, 120})},
              {QStringLiteral("u"), servePng(QStringLiteral("/plain/u.png"), {120, 120})}},
             2, true);
    // The album shows the preview, which lies on a plain http host.
    setPreview(70, 0, QStringLiteral("http://img.example.com/p.png"));
    PostMediaGrid *shown = loadedGrid({.postId = 70, .assetCount = 2});
    PostImageAlbum *album = openAlbumAt(shown, 0);
    ASSERT_TRUE(album);
    EXPECT_FALSE(album->canSave(0));
    EXPECT_FALSE(album->saveButton()->isVisible());
    EXPECT_TRUE(album->canSave(1));
    // save() is called directly, past the hidden button, so the album itself has to refuse.
    album->album()->save();
    settle();
    EXPECT_TRUE(saves.isEmpty());
}

} // namespace
} // namespace orvat::test
