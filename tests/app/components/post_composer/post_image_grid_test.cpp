/*
 * Checks the composer's image grid over a working queue whose uploads finish only when a test says
 * so. Picks hands the queue generated photos, the queue uploads them through HeldUploads, and each
 * upload call leaves an answer and a progress callback at the same index of two lists. Tests
 * settle an answer or call a progress callback, then look at the queue and at the tiles. What
 * follows from a settled answer may come later through the event loop, so tests wait for it before
 * they go on.
 */
#include "app/components/common/buttons/thumbnail_remove_button.h"
#include "app/components/post_composer/post_image_grid.h"
#include "app/components/post_composer/post_image_tile.h"
#include "app/viewmodels/post_composer/composer_image_queue.h"
#include "framework/async/shared_task.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/run_task.h"
#include "tests/support/unanswered_calls_end.h"
#include "tests/support/wait_until.h"

#include <QAccessible>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// The seed sets the colours, so neighbouring pictures differ: seed 1 starts at hue 47, seed 2 at
// hue 94. The default size is well above what a tile keeps, which the decodeLimit check relies on.
QByteArray photo(int seed, QSize size = {1600, 1200})
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 160, 230));
    gradient.setColorAt(1, QColor::fromHsv((seed * 47 + 120) % 360, 200, 120));
    painter.fillRect(image.rect(), gradient);
    // Painting must end before the image is read for encoding.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

class HeldUploads : public ImageUploadRepository
{
public:
    // Both lists grow by one with each uploadImage call, so an index means the order of calls, not
    // the position of a tile. Uploading an image again adds a new entry instead of reusing the old
    // one.
    QList<std::shared_ptr<SharedTaskSource<UploadedImage>>> answers;
    QList<SendProgress> progress;

    // The list is emptied first and the sources die when the function returns, so code that runs
    // as they go finds `answers` already empty and may append to it.
    void abandonUnanswered() { const auto held = std::exchange(answers, {}); }

    QCoro::Task<UploadedImage> uploadImage(QByteArray, QString, QString, QString,
                                           ImageUploadArgs args) override
    {
        // Only the list holds the answer: a frame holding it while it waits
        // on it would never be freed when the test leaves it unanswered.
        SharedTask<UploadedImage> waiting;
        {
            auto answer = std::make_shared<SharedTaskSource<UploadedImage>>();
            answers.append(answer);
            waiting = answer->task();
        }
        // Stored before the wait, so a test can report progress while the upload is still pending.
        progress.append(args.onSendProgress);
        co_return co_await waiting;
    }
};

struct Picks
{
    int count = 0;
    // The task keeps a plain pointer, so the Picks must outlive it.
    static QCoro::Task<QList<PostPickedFile>> run(Picks *picks, int limit)
    {
        QList<PostPickedFile> files;
        // Yields the smaller of the two numbers: count 9 with limit 8 gives p1.jpg to p8.jpg.
        // Names and seeds start again at 1 with each pick.
        for (int i = 0; i < std::min(picks->count, limit); ++i)
            files.append({QString(), QStringLiteral("p%1.jpg").arg(i + 1), photo(i + 1),
                          QStringLiteral("image/jpeg")});
        co_return files;
    }
};

class PostImageGridTest : public ::testing::Test
{
protected:
    PostImageGridTest()
    {
        test::applyAppTheme();
        grid.resize(360, 260);
    }

    // p1 uploaded, p2 at 40 %, p3 failed, p4 and p5 in the freed slots, p6 waiting.
    void showFourStates()
    {
        pick(6);
        uploads->answers.at(0)->setValue(UploadedImage{QString(), QStringLiteral("a1")});
        uploads->progress.at(1)(40, 100);
        uploads->answers.at(2)->setError(std::make_exception_ptr(std::runtime_error("lost")));
        // Three uploads run at a time. Settling p1 and p3 frees two slots, which p4 and p5 take,
        // so 3 + 2 = 5 calls have been made and p6 has none yet.
        ASSERT_TRUE(test::waitUntil([&] { return uploads->answers.size() == 5; }));
    }

    // Returns once the picking is over; the uploads it started stay pending in `answers`.
    void pick(int count)
    {
        picks.count = count;
        test::runTask(queue.pickImages());
    }

    // The order of these members matters. They are destroyed in reverse, so the grid goes before
    // the queue it points to, and the queue before the picks and uploads it uses.
    std::shared_ptr<HeldUploads> uploads = std::make_shared<HeldUploads>();
    test::UnansweredCallsEnd<HeldUploads> unanswered{uploads};
    Picks picks;
    ComposerImageQueue queue{uploads, [this](int limit) { return Picks::run(&picks, limit); }};
    PostImageGrid grid{&queue};
};

TEST_F(PostImageGridTest, TilesShowEveryUploadStateAndSayItToAssistiveTechnology)
{
    showFourStates();
    const QList<PostImageTile *> tiles = grid.tiles();
    ASSERT_EQ(tiles.size(), 6);
    EXPECT_EQ(grid.header()->text(), QStringLiteral("已选择 6 张图片，最多 9 张"));
    EXPECT_TRUE(grid.sortButton()->isVisibleTo(&grid));
    EXPECT_TRUE(grid.addTile()->isVisibleTo(&grid));
    // In tile order. p2 carries the reported 40 of 100, while p4 and p5 have started without any
    // progress report and so show no percentage.
    const QStringList descriptions = {
        QStringLiteral("已上传"),
        QStringLiteral("图片正在上传 40%"),
        QStringLiteral("图片上传失败：上传失败，点击重试"),
        QStringLiteral("图片正在上传"),
        QStringLiteral("图片正在上传"),
        QStringLiteral("等待上传"),
    };
    for (int i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles.at(i)->accessibleName(), QStringLiteral("图片 %1").arg(i + 1));
        EXPECT_EQ(tiles.at(i)->accessibleDescription(), descriptions.at(i)) << i;
        EXPECT_EQ(tiles.at(i)->removeButton()->accessibleName(), QStringLiteral("删除图片"));
        EXPECT_LE(std::max(tiles.at(i)->picture().width(), tiles.at(i)->picture().height()),
                  PostImageTile::decodeLimit)
            << "decoded small, not at 1600 px";
    }
    EXPECT_TRUE(tiles.at(2)->retryButton()->isVisibleTo(tiles.at(2)));
    EXPECT_FALSE(tiles.at(0)->retryButton()->isVisibleTo(tiles.at(0)));
    EXPECT_EQ(grid.addTile()->text(), QStringLiteral("添加图片"));

    // Held: every action is off until the page lifts its lock.
    queue.setUploadsHeld(true);
    EXPECT_FALSE(grid.addTile()->isEnabled());
    EXPECT_FALSE(tiles.at(0)->removeButton()->isEnabled());
    EXPECT_FALSE(grid.sortButton()->isEnabled());
    queue.setUploadsHeld(false);
    EXPECT_TRUE(grid.addTile()->isEnabled());
    EXPECT_TRUE(tiles.at(0)->removeButton()->isEnabled());
}

TEST_F(PostImageGridTest, AnUploadingTileRepaintsOnlyWhenItsShownProgressMoves)
{
    pick(1);
    grid.show();
    PostImageTile *tile = grid.tiles().first();
    ASSERT_TRUE(test::waitUntil([&] { return tile->paintCount() > 0; }));
    // Paints still queued from showing the grid are handled now, so they do not count against the
    // progress below.
    QCoreApplication::processEvents();
    const int before = tile->paintCount();
    // Qt merges update() calls made between two runs of the event loop. Events run here at 0, 100
    // and so on up to 1000, eleven times, and once more after the loop, whereas a tile that
    // painted at once on every report would add 1001 paints.
    for (int sent = 0; sent <= 1000; ++sent) {
        uploads->progress.first()(sent, 1000);
        if (sent % 100 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    EXPECT_LE(tile->paintCount() - before, 51);
    EXPECT_DOUBLE_EQ(tile->progress(), 1.0);
    // All bytes sent is not yet uploaded: the tile keeps its uploading text until the answer
    // comes, and none is given here.
    EXPECT_TRUE(tile->accessibleDescription().startsWith(QStringLiteral("图片正在上传")));
}

TEST_F(PostImageGridTest, RetryAndRemoveButtonsDriveTheQueueAndNineHideTheAddTile)
{
    pick(2);
    uploads->answers.at(0)->setError(std::make_exception_ptr(std::runtime_error("lost")));
    // The error reaches the queue through the event loop, so the retry button is used only after
    // the queue has seen it.
    ASSERT_TRUE(test::waitUntil([&] { return queue.hasFailed(); }));
    PostImageTile *failed = grid.tiles().first();
    failed->retryButton()->click();
    EXPECT_EQ(queue.images().first().state, ComposerImageState::uploading);

    // The second image is still uploading, so this also covers removing one whose answer is
    // outstanding.
    grid.tiles().at(1)->removeButton()->click();
    EXPECT_EQ(queue.count(), 1);
    EXPECT_EQ(grid.tiles().size(), 1);
    EXPECT_FALSE(grid.sortButton()->isVisibleTo(&grid)) << "one image cannot be sorted";

    pick(9);
    EXPECT_EQ(queue.count(), 9);
    EXPECT_EQ(grid.tiles().size(), 9);
    EXPECT_FALSE(grid.addTile()->isVisibleTo(&grid));
    // A widget waiting on deleteLater is still a child of its parent, so such widgets are deleted
    // before findChildren counts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(grid.findChildren<PostImageTile *>().size(), 9) << "with the add tile, ten widgets";
}

TEST_F(PostImageGridTest, RendersTheFourStatesAtScaleOneAndTwo)
{
    showFourStates();
    QWidget frame;
    frame.setAutoFillBackground(true);
    auto *column = new QVBoxLayout(&frame);
    column->setContentsMargins(16, 16, 16, 16);
    grid.setParent(&frame);
    column->addWidget(&grid);
    frame.resize(392, 300);
    frame.show();
    QCoreApplication::processEvents();
    test::saveSnapshots(frame, QStringLiteral("post_image_grid_states"));
    // The grid is a member of the fixture, not a heap object. It has to leave `frame` before
    // `frame` is destroyed, because a QWidget deletes its children.
    column->removeWidget(&grid);
    grid.setParent(nullptr);
}

} // namespace
} // namespace orvat
