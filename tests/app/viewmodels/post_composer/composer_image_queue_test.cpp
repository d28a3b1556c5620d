/*
 * Tests the post composer's image queue with uploads that stay open until a test answers them and
 * a picker that returns scripted files. Picking or restoring fills the queue, which starts up to
 * three uploads in list order; answering one frees a slot for the next waiting image. Because
 * nothing finishes by itself, a test can delete, sort, cancel or end the session at a chosen point
 * and then deliver a late answer. Answers reach the queue asynchronously, so tests wait for the
 * expected state before checking it.
 */
#include "app/core/errors/api_exception.h"
#include "app/viewmodels/post_composer/composer_image_queue.h"
#include "framework/async/shared_task.h"
#include "tests/support/run_task.h"
#include "tests/support/unanswered_calls_end.h"
#include "tests/support/wait_until.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// The same seed gives the same picture, so a test can rebuild the bytes to compare them. The hue
// is seed * 37 modulo 360: seed 2 gives 74, seed 100 gives 3700 % 360 = 100.
QByteArray jpeg(int seed)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 37) % 360, 180, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Uploads that wait until the test answers them.
class HeldUploads : public ImageUploadRepository
{
public:
    struct Call
    {
        QString fileName;
        QString mimeType;
        QString purpose;
        // Recorded for the tests to inspect. The fake does not watch it, so a cancelled upload
        // stays open until it is answered.
        std::optional<CancellationToken> token;
        SendProgress progress;
        std::shared_ptr<SharedTaskSource<UploadedImage>> answer;
    };

    QList<Call> calls;
    int running = 0;
    int mostRunning = 0;

    QCoro::Task<UploadedImage> uploadImage(QByteArray, QString fileName, QString mimeType,
                                           QString purpose, ImageUploadArgs args) override
    {
        // Only the call list holds the answer: a frame holding it while it
        // waits on it would never be freed when the test leaves it unanswered.
        SharedTask<UploadedImage> waiting;
        {
            auto answer = std::make_shared<SharedTaskSource<UploadedImage>>();
            calls.append(
                {fileName, mimeType, purpose, args.cancelToken, args.onSendProgress, answer});
            waiting = answer->task();
        }
        // Counted from the call until its answer, whether or not the image is still in the queue.
        // Both exits below lower the count, so mostRunning is the true peak of simultaneous
        // uploads.
        ++running;
        mostRunning = std::max(mostRunning, running);
        try {
            UploadedImage uploaded = co_await waiting;
            --running;
            co_return uploaded;
        } catch (...) {
            --running;
            throw;
        }
    }

    // The list is already empty when the answers are released at the end of the statement, so code
    // that runs because of it cannot meet a half-cleared list.
    void abandonUnanswered() { const auto held = std::exchange(calls, {}); }

    // Finds the first unanswered call of that name. After a retry the name is listed twice and the
    // answered call is skipped. The reference is good only until another upload is appended, since
    // the list may then move its elements.
    Call &call(const QString &fileName)
    {
        for (Call &c : calls) {
            if (c.fileName == fileName && !c.answer->isDone())
                return c;
        }
        throw std::logic_error("no open upload of " + fileName.toStdString());
    }
    QStringList open() const
    {
        QStringList names;
        for (const Call &c : calls) {
            if (!c.answer->isDone())
                names.append(c.fileName);
        }
        return names;
    }
    // The asset id comes from the name: "p1.jpg" gets "asset-p1.jpg".
    void succeed(const QString &fileName)
    {
        call(fileName).answer->setValue(
            UploadedImage{QString(), QStringLiteral("asset-") + fileName});
    }
    void fail(const QString &fileName, std::exception_ptr error)
    {
        call(fileName).answer->setError(std::move(error));
    }
};

// Has no path and no type: the bytes are given directly and the queue must work out the type from
// the name.
PostPickedFile picked(int i)
{
    return {QString(), QStringLiteral("p%1.jpg").arg(i), jpeg(i), std::nullopt};
}

// Names start at d0.png on every call, so joining two of these lists repeats names. Images without
// an asset id are the ones the queue still has to upload.
QList<PostDraftImage> storedImages(int count, bool uploaded)
{
    QList<PostDraftImage> images;
    for (int i = 0; i < count; ++i)
        images.append(
            {jpeg(100 + i), QStringLiteral("d%1.png").arg(i), QStringLiteral("image/png"),
             uploaded ? std::optional<QString>(QStringLiteral("a%1").arg(i)) : std::nullopt});
    return images;
}

// The picker offers `files` and remembers the limit it was asked for.
struct ScriptedPicker
{
    QList<PostPickedFile> files;
    // Stays at -1 until the picker is opened, which lets a test prove that it was not.
    int askedLimit = -1;
    bool fails = false;

    // Static with the picker as a parameter, because a coroutine keeps its parameters in its own
    // frame, while a lambda's captures live only as long as the lambda.
    static QCoro::Task<QList<PostPickedFile>> run(ScriptedPicker *picker, int limit)
    {
        picker->askedLimit = limit;
        if (picker->fails)
            throw std::runtime_error("no permission");
        co_return picker->files;
    }
    PostImagePickFunction function()
    {
        return [this](int limit) { return run(this, limit); };
    }
};

class ComposerImageQueueTest : public ::testing::Test
{
protected:
    std::shared_ptr<HeldUploads> uploads = std::make_shared<HeldUploads>();
    test::UnansweredCallsEnd<HeldUploads> unanswered{uploads};
    ScriptedPicker picker;
    // Declared last because it is built from uploads and picker. Members are destroyed in reverse
    // order, so the queue goes before both.
    ComposerImageQueue queue{uploads, picker.function()};

    QStringList states() const
    {
        // Indexed by the numeric value of the state, so the order must match the enum's.
        static const char *names[] = {"queued", "uploading", "uploaded", "failed"};
        QStringList out;
        for (const ComposerImage &image : queue.images())
            out.append(image.fileName + QLatin1Char(':') + QLatin1String(names[int(image.state)]));
        return out;
    }
    QStringList names() const
    {
        QStringList out;
        for (const ComposerImage &image : queue.images())
            out.append(image.fileName);
        return out;
    }
    // Names restart at p1.jpg with each call. On return the files are queued and, unless uploads
    // are held, the first ones are already being sent.
    void pick(int count)
    {
        picker.files.clear();
        for (int i = 1; i <= count; ++i)
            picker.files.append(picked(i));
        test::runTask(queue.pickImages());
    }
};

TEST_F(ComposerImageQueueTest, PickingTakesOnlyTheRoomLeftInThePickersOrder)
{
    queue.restore(storedImages(7, true));
    pick(12);
    // Nine is the most a post holds, so 7 restored images leave room for 2. The scripted picker
    // ignores the limit and returns 12, so the queue has to cut the list itself.
    EXPECT_EQ(picker.askedLimit, 2);
    EXPECT_EQ(queue.count(), 9);
    EXPECT_EQ(names().mid(7), (QStringList{QStringLiteral("p1.jpg"), QStringLiteral("p2.jpg")}));
    EXPECT_EQ(queue.images().at(7).mimeType, QStringLiteral("image/jpeg"));

    // Full: the picker is not even opened.
    picker.askedLimit = -1;
    test::runTask(queue.pickImages());
    EXPECT_EQ(picker.askedLimit, -1);
}

TEST_F(ComposerImageQueueTest, UploadsRunThreeAtATimeAndStartInListOrder)
{
    pick(5);
    EXPECT_EQ(uploads->open(), (QStringList{QStringLiteral("p1.jpg"), QStringLiteral("p2.jpg"),
                                            QStringLiteral("p3.jpg")}));
    EXPECT_EQ(uploads->calls.first().purpose, QStringLiteral("post_source_image_v2"));
    EXPECT_EQ(queue.inFlight(), 3);

    // Finishing out of order must not change who is next: the freed slot goes to p4, the first
    // image still waiting.
    uploads->succeed(QStringLiteral("p2.jpg"));
    ASSERT_TRUE(test::waitUntil([&] { return uploads->calls.size() == 4; }));
    EXPECT_EQ(uploads->calls.last().fileName, QStringLiteral("p4.jpg"));
    uploads->succeed(QStringLiteral("p1.jpg"));
    ASSERT_TRUE(test::waitUntil([&] { return uploads->calls.size() == 5; }));
    EXPECT_EQ(uploads->calls.last().fileName, QStringLiteral("p5.jpg"));
    EXPECT_EQ(states(),
              (QStringList{QStringLiteral("p1.jpg:uploaded"), QStringLiteral("p2.jpg:uploaded"),
                           QStringLiteral("p3.jpg:uploading"), QStringLiteral("p4.jpg:uploading"),
                           QStringLiteral("p5.jpg:uploading")}));
    // List order, not finishing order: p2 was done before p1.
    EXPECT_EQ(queue.uploadedAssetIds(),
              (QStringList{QStringLiteral("asset-p1.jpg"), QStringLiteral("asset-p2.jpg")}));
    EXPECT_THROW(queue.requireAssetIds(), std::exception) << "three have no asset yet";
    EXPECT_LE(uploads->mostRunning, 3);
}

TEST_F(ComposerImageQueueTest, RemovingAnUploadingImageCancelsItAndItsLateAnswerIsDropped)
{
    pick(4);
    const int removed = queue.images().at(1).id;
    // Copied out, because the call list grows later in the test.
    const CancellationToken token = *uploads->call(QStringLiteral("p2.jpg")).token;
    queue.deleteImage(removed);
    EXPECT_TRUE(token.isCancelled());
    // The server answers anyway, late.
    uploads->succeed(QStringLiteral("p2.jpg"));
    ASSERT_TRUE(test::waitUntil([&] { return uploads->calls.size() == 4; }));
    EXPECT_FALSE(queue.image(removed));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("p1.jpg"), QStringLiteral("p3.jpg"),
                                    QStringLiteral("p4.jpg")}));
    EXPECT_EQ(queue.inFlight(), 3) << "the freed slot went to p4";
    // The late answer carried "asset-p2.jpg", which must not turn up for an image that is gone.
    EXPECT_EQ(queue.uploadedAssetIds(), QStringList());
}

TEST_F(ComposerImageQueueTest, FailuresShowTheirTextAndRetryQueuesAgain)
{
    pick(2);
    // The message of an ApiException is shown as it is. Any other error, like the one for p2, gets
    // a general text so that "socket" never reaches the user.
    uploads->fail(QStringLiteral("p1.jpg"),
                  std::make_exception_ptr(ApiException(ApiExceptionType::server,
                                                       QStringLiteral("图片上传失败，请重试"))));
    uploads->fail(QStringLiteral("p2.jpg"), std::make_exception_ptr(std::runtime_error("socket")));
    ASSERT_TRUE(test::waitUntil([&] { return !queue.hasPending(); }));
    EXPECT_EQ(queue.images().at(0).error, QStringLiteral("图片上传失败，请重试"));
    EXPECT_EQ(queue.images().at(1).error, QStringLiteral("上传失败，点击重试"));
    EXPECT_TRUE(queue.hasFailed());
    EXPECT_EQ(queue.inFlight(), 0);

    queue.retryImageUpload(queue.images().at(1).id);
    // The retry touches one image. With no upload in flight it starts at once, while p1 stays
    // failed.
    EXPECT_EQ(states(),
              (QStringList{QStringLiteral("p1.jpg:failed"), QStringLiteral("p2.jpg:uploading")}));
    // Retrying something that did not fail does nothing.
    queue.retryImageUpload(queue.images().at(1).id);
    // Two first attempts and one retry. The second call found p2 uploading and added nothing.
    EXPECT_EQ(uploads->calls.size(), 3);
}

TEST_F(ComposerImageQueueTest, ASortResultMustBeExactlyAPermutation)
{
    pick(3);
    const QList<int> ids = {queue.images().at(0).id, queue.images().at(1).id,
                            queue.images().at(2).id};
    const qint64 generation = queue.generation();
    // The repeated id is the subtle case: the length is right and the ids are known, yet p2 would
    // be lost and p3 doubled.
    const QList<QList<int>> refused = {
        {ids[2], ids[1], 999},           // an unknown id
        {ids[2], ids[2], ids[0]},        // a repeated id
        {ids[2], ids[1]},                // too short
        {ids[2], ids[1], ids[0], ids[0]} // too long
    };
    for (const QList<int> &order : refused) {
        EXPECT_FALSE(queue.sortImages(order));
        EXPECT_EQ(names(), (QStringList{QStringLiteral("p1.jpg"), QStringLiteral("p2.jpg"),
                                        QStringLiteral("p3.jpg")}));
    }
    EXPECT_EQ(queue.generation(), generation);

    // Created after the refused orders, so its count covers the accepted sort alone.
    QSignalSpy invalidated(&queue, &ComposerImageQueue::imagesInvalidated);
    EXPECT_TRUE(queue.sortImages({ids[2], ids[0], ids[1]}));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("p3.jpg"), QStringLiteral("p1.jpg"),
                                    QStringLiteral("p2.jpg")}));
    EXPECT_EQ(invalidated.count(), 1);
    EXPECT_GT(queue.generation(), generation);
}

TEST_F(ComposerImageQueueTest, NothingStartsWhileHeldAndTheQueueResumesAfter)
{
    // Held before restoring, because restoring would otherwise start the two images that have no
    // asset id.
    queue.setUploadsHeld(true);
    queue.restore(storedImages(2, false) + storedImages(1, true));
    EXPECT_TRUE(uploads->calls.isEmpty());
    EXPECT_EQ(states(),
              (QStringList{QStringLiteral("d0.png:queued"), QStringLiteral("d1.png:queued"),
                           QStringLiteral("d0.png:uploaded")}));
    // Every edit waits too.
    test::runTask(queue.pickImages());
    EXPECT_EQ(picker.askedLimit, -1);
    queue.deleteImage(queue.images().at(0).id);
    // This is a proper reversal of the three ids, so being held is the only reason to refuse it.
    EXPECT_FALSE(queue.sortImages(
        {queue.images().at(2).id, queue.images().at(1).id, queue.images().at(0).id}));
    EXPECT_EQ(queue.count(), 3);

    queue.setUploadsHeld(false);
    // The third image already has its asset, so just two uploads start.
    EXPECT_EQ(uploads->open(), (QStringList{QStringLiteral("d0.png"), QStringLiteral("d1.png")}));
}

TEST_F(ComposerImageQueueTest, ProgressIsShownOnlyInStepsOfTwoPercentAndAtTheEnd)
{
    pick(1);
    QSignalSpy shown(&queue, &ComposerImageQueue::imageProgressChanged);
    const SendProgress progress = uploads->calls.first().progress;
    // A total of 0 gives no fraction to show, so this call must neither signal nor divide.
    progress(10, 0); // no total yet
    for (qint64 sent = 0; sent <= 997; ++sent)
        progress(sent, 997);
    progress(997, 997);
    ASSERT_FALSE(shown.isEmpty());
    // 20 of 997 bytes is the least that reaches 0.02. Steps of 20 give 49 signals up to 980, and
    // the end makes 50; the bounds allow one either way.
    EXPECT_LE(shown.count(), 51);
    EXPECT_GE(shown.count(), 49);
    double last = 0;
    for (const QList<QVariant> &args : shown) {
        const double value = args.at(1).toDouble();
        // The final step is exempt because it may be shorter: from 980/997 to 1.0 is about 0.017.
        // The 1e-9 absorbs rounding.
        if (value < 1.0) {
            EXPECT_GE(value - last, 0.02 - 1e-9);
        }
        last = value;
    }
    EXPECT_EQ(last, 1.0);
}

TEST_F(ComposerImageQueueTest, FailuresAndCancelsNeverOverfillOrStallTheQueue)
{
    int most = 0;
    // Samples the count at each change signal, so a brief overshoot between two steps of the test
    // is caught too.
    QObject::connect(&queue, &ComposerImageQueue::imagesChanged, &queue,
                     [&] { most = std::max(most, queue.inFlight()); });
    pick(9);
    // A snapshot, so that index 1 still means p2 whatever the queue does next.
    const QList<ComposerImage> images = queue.images();
    // The first three slots are then ended in three ways: p1 fails, p2 is deleted and p3 succeeds.
    uploads->fail(
        QStringLiteral("p1.jpg"),
        std::make_exception_ptr(ApiException(ApiExceptionType::timeout, QStringLiteral("超时"))));
    queue.deleteImage(images.at(1).id);
    uploads->succeed(QStringLiteral("p3.jpg"));
    // The deleted p2 is one of these three, since its call has not been answered. It must keep its
    // slot until then, or the fake would count a fourth running upload.
    ASSERT_TRUE(test::waitUntil([&] { return uploads->open().size() == 3; }));
    queue.cancelUploads(); // as when leaving
    // open() returns a separate list, so answering calls inside the loop does not disturb it.
    for (const QString &name : uploads->open())
        uploads->fail(name, std::make_exception_ptr(ApiException(ApiExceptionType::cancelled,
                                                                 QStringLiteral("已取消"))));
    ASSERT_TRUE(test::waitUntil([&] { return queue.inFlight() == 0; }));
    EXPECT_EQ(uploads->open(), QStringList()) << "held after the cancel";
    queue.setUploadsHeld(false); // the page stayed after all
    // Drains the queue one answer at a time. Images pending with no open upload would mean a freed
    // slot was never refilled.
    while (queue.hasPending()) {
        ASSERT_FALSE(uploads->open().isEmpty()) << "stalled";
        EXPECT_LE(uploads->open().size(), 3);
        uploads->succeed(uploads->open().first());
        ASSERT_TRUE(
            test::waitUntil([&] { return !uploads->open().isEmpty() || !queue.hasPending(); }));
    }
    EXPECT_EQ(queue.inFlight(), 0);
    EXPECT_LE(most, 3);
    EXPECT_LE(uploads->mostRunning, 3);
    // The uploads ended by cancelUploads() went back to waiting instead of counting as failures.
    EXPECT_EQ(states().filter(QStringLiteral(":failed")),
              QStringList{QStringLiteral("p1.jpg:failed")});
    // Nine picked, less the deleted p2. The failed p1 stays in the list so it can be retried.
    EXPECT_EQ(queue.count(), 8);
}

TEST_F(ComposerImageQueueTest, UnreadableFilesAreCountedAndAFailingPickerSaysSo)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.png"));
    QImage(20, 10, QImage::Format_RGB32).save(good, "PNG");
    const QString text = dir.filePath(QStringLiteral("notes.jpg"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    // One real image, one text file with an image's name and one missing file. The names are
    // empty, so the queue must take them from the paths.
    picker.files = {
        {good, QString(), std::nullopt, std::nullopt},
        {text, QString(), std::nullopt, std::nullopt},
        {dir.filePath(QStringLiteral("gone.jpg")), QString(), std::nullopt, std::nullopt}};
    QSignalSpy toasts(&queue, &ComposerImageQueue::toastRequested);
    test::runTask(queue.pickImages());
    ASSERT_EQ(queue.count(), 1);
    EXPECT_EQ(queue.images().first().fileName, QStringLiteral("good.png"));
    EXPECT_EQ(queue.images().first().mimeType, QStringLiteral("image/png"));
    // One toast for the whole pick, with both unreadable files added up in it.
    ASSERT_EQ(toasts.count(), 1);
    EXPECT_EQ(toasts.first().at(0).toString(), QStringLiteral("2 张图片读取失败，请重新选择"));
    EXPECT_FALSE(queue.isPicking());

    picker.fails = true;
    // The picker's exception must end as a toast and not leave pickImages(), and the picking flag
    // must drop on this path too.
    test::runTask(queue.pickImages());
    EXPECT_EQ(toasts.last().at(0).toString(), QStringLiteral("无法读取所选图片，请检查相册权限"));
    EXPECT_FALSE(queue.isPicking());
}

TEST_F(ComposerImageQueueTest, TheMimeTypeFollowsThePickerElseTheNamesEnding)
{
    struct Case
    {
        QString name;
        std::optional<QString> picked;
        QString expected;
    };
    // The picker's type wins over the name. Endings are matched by case, so "a.PNG" falls to the
    // JPEG default, as does a name with no ending.
    const QList<Case> cases = {
        {QStringLiteral("a.png"), std::nullopt, QStringLiteral("image/png")},
        {QStringLiteral("a.webp"), std::nullopt, QStringLiteral("image/webp")},
        {QStringLiteral("a.PNG"), std::nullopt, QStringLiteral("image/jpeg")},
        {QStringLiteral("a"), std::nullopt, QStringLiteral("image/jpeg")},
        {QStringLiteral("a.png"), QStringLiteral("image/webp"), QStringLiteral("image/webp")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ComposerImageQueue::mimeTypeFor(c.name, c.picked), c.expected)
            << c.name.toStdString();
    }
}

TEST_F(ComposerImageQueueTest, DraftImagesKeepAssetIdsOnlyOfFinishedUploads)
{
    pick(2);
    uploads->succeed(QStringLiteral("p1.jpg"));
    ASSERT_TRUE(test::waitUntil(
        [&] { return queue.images().at(0).state == ComposerImageState::uploaded; }));
    const QList<PostDraftImage> draft = queue.draftImages();
    ASSERT_EQ(draft.size(), 2);
    EXPECT_EQ(draft.at(0).assetId, QStringLiteral("asset-p1.jpg"));
    EXPECT_EQ(draft.at(1).assetId, std::nullopt) << "still uploading";
    // The image is saved with its full bytes even while uploading, so a restored draft can upload
    // it again.
    EXPECT_EQ(draft.at(1).bytes, jpeg(2));
}

TEST_F(ComposerImageQueueTest, AnEndedSessionStopsUploadsAndDropsTheirAnswers)
{
    pick(2);
    queue.endSession();
    EXPECT_TRUE(uploads->calls.at(0).token->isCancelled());
    // Both uploads are answered successfully after the end, yet their assets must not be recorded.
    uploads->succeed(QStringLiteral("p1.jpg"));
    uploads->succeed(QStringLiteral("p2.jpg"));
    ASSERT_TRUE(test::waitUntil([&] { return queue.inFlight() == 0; }));
    EXPECT_EQ(queue.uploadedAssetIds(), QStringList());
    // Lifting the hold normally restarts waiting images. After the end of the session it must not.
    queue.setUploadsHeld(false);
    EXPECT_EQ(uploads->calls.size(), 2) << "nothing starts again after the session ended";
    EXPECT_FALSE(queue.canEdit());
}

} // namespace
} // namespace orvat
