// A group report's state against a loopback service: which screenshots are
// taken, and how a retried report keeps its uploads and its key until its
// content changes.

#include "app/services/media/image_picker.h"
#include "app/viewmodels/chat_group_settings/report_chat_group_state.h"
#include "settings_world.h"

#include <QQueue>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kUploads = QStringLiteral("/api/v1/media/images");
const QString kReports = QStringLiteral("/api/v1/reports");

// The user at the picker: each pick is noted with its request and takes the
// next answer, or fails.
class ScriptedPicker final : public ImagePicker
{
public:
    // Each entry pairs the request with the limit passed to pickImages(). pickImage() notes
    // nothing.
    QList<std::pair<ImagePickRequest, int>> asks;
    QQueue<QList<PickedImage>> answers;
    bool fail = false;

    QCoro::Task<std::optional<PickedImage>> pickImage(ImagePickRequest) override
    {
        co_return std::nullopt;
    }
    // The request is noted before the failure is raised, and the exception reaches the caller when
    // it awaits the task. With no answer queued the pick returns an empty list, like a user who
    // chose nothing.
    QCoro::Task<QList<PickedImage>> pickImages(ImagePickRequest request, int limit) override
    {
        asks.append({request, limit});
        if (fail)
            throw ImagePickException(QStringLiteral("unreadable"));
        co_return answers.isEmpty() ? QList<PickedImage>() : answers.dequeue();
    }

    // The bytes are only filler of the given size, so a file's type can be told from its name
    // alone.
    static PickedImage file(const QString &name, qsizetype size = 16)
    {
        PickedImage image;
        image.bytes = QByteArray(size, 'x');
        image.name = name;
        image.pickedName = name;
        return image;
    }
};

// Puts the scripted picker and the two POST routes in place before the state is made, then
// collects the state's toasts. Tests go through pick() and submit(), which run the state's
// coroutines to their end, and then look at the drafts, the toasts and the requests the service
// received.
class ReportChatGroupStateTest : public ::testing::Test
{
protected:
    SettingsWorld world;
    std::shared_ptr<ScriptedPicker> picker = std::make_shared<ScriptedPicker>();
    std::unique_ptr<ReportChatGroupState> state;
    QStringList toasts;
    // Counts only the uploads answered by the standing handler. Replies queued with enqueue() are
    // taken first and do not raise it, so the handler's ids run asset-1, asset-2 and so on without
    // gaps.
    int uploaded = 0;

    ReportChatGroupStateTest()
    {
        world.extraOverrides.push_back(
            imagePickerProvider.overrideWithValue(std::static_pointer_cast<ImagePicker>(picker)));
        world.server.on("POST", kUploads, [this](const RecordedRequest &) {
            ++uploaded;
            return FakeReply::envelope(
                {{"asset_id", QStringLiteral("asset-%1").arg(uploaded).toStdString()}});
        });
        world.server.on("POST", kReports, FakeReply::envelope(nlohmann::json::object()));
        state = std::make_unique<ReportChatGroupState>(world.container(), SettingsWorld::kGroupId);
        QObject::connect(state.get(), &ReportChatGroupState::toast,
                         [this](const QString &text) { toasts.append(text); });
    }
    // Members are destroyed in reverse order, so `toasts` would go before `state`. Resetting the
    // state here means its toast handler never writes to a destroyed list.
    ~ReportChatGroupStateTest() override { state.reset(); }

    // The answer is queued before the state asks for it. If the state does not open the picker,
    // the answer stays queued for the next pick.
    void pick(QList<PickedImage> files)
    {
        picker->answers.enqueue(std::move(files));
        runTask(state->pickEvidence());
    }
    bool submit()
    {
        const bool accepted = runTask(state->submit());
        drainEvents();
        return accepted;
    }
    QStringList names() const
    {
        QStringList list;
        for (const GroupReportEvidenceDraft &draft : state->evidence())
            list.append(draft.fileName);
        return list;
    }
    QList<RecordedRequest> reports() const { return world.server.requestsTo("POST", kReports); }
    // A report without the header gives an empty key.
    static QByteArray keyOf(const RecordedRequest &r)
    {
        return r.header("idempotency-key").value_or(QByteArray());
    }
};

TEST_F(ReportChatGroupStateTest, FivePickedWithOnePresentTakeTheFirstTwo)
{
    pick({ScriptedPicker::file(QStringLiteral("a.png"))});
    // Three screenshots are allowed and one is present, so the picker is asked for 3 - 1 = 2. It
    // returns five all the same, and the state must cut the list itself: b.jpg and c.JPEG are
    // kept, the rest dropped.
    pick({ScriptedPicker::file(QStringLiteral("b.jpg")), ScriptedPicker::file("c.JPEG"),
          ScriptedPicker::file("d.png"), ScriptedPicker::file("e.png"),
          ScriptedPicker::file("f.png")});
    EXPECT_EQ(names(), (QStringList{"a.png", "b.jpg", "c.JPEG"}));
    ASSERT_EQ(picker->asks.size(), 2);
    EXPECT_EQ(picker->asks[1].second, 2);
    EXPECT_EQ(picker->asks[1].first.quality, 92);
    EXPECT_FALSE(picker->asks[1].first.maxSize.isValid()) << "no bound";
    // The extension is matched without regard to case: c.JPEG gives image/jpeg.
    EXPECT_EQ(state->evidence()[2].mimeType, QStringLiteral("image/jpeg"));

    runTask(state->pickEvidence());
    EXPECT_EQ(picker->asks.size(), 2) << "full: the picker does not open";
    EXPECT_EQ(toasts, QStringList{"最多上传 3 张截图"});
}

TEST_F(ReportChatGroupStateTest, OnlyJpgAndPngOfOneByteToFiveMebibytesAreTaken)
{
    // 5 * 1024 * 1024 is 5242880 bytes. A file of exactly that size is taken and one of 5242881 is
    // refused; an empty file gets the same size message.
    constexpr qint64 limit = 5 * 1024 * 1024;
    struct Case
    {
        QString name;
        qint64 size;
        QString refusal; // empty: taken
    };
    const QList<Case> cases{
        {QStringLiteral("max.png"), limit, {}},
        {QStringLiteral("big.png"), limit + 1, QStringLiteral("每张截图大小不能超过 5MB")},
        {QStringLiteral("empty.jpg"), 0, QStringLiteral("每张截图大小不能超过 5MB")},
        {QStringLiteral("moving.gif"), 16, QStringLiteral("仅支持 JPG、PNG 格式")},
        {QStringLiteral("photo.webp"), 16, QStringLiteral("仅支持 JPG、PNG 格式")},
        {QStringLiteral("noext"), 16, QStringLiteral("仅支持 JPG、PNG 格式")},
    };
    for (const Case &c : cases) {
        toasts.clear();
        // Each case starts with no drafts, so the limit of three never affects the result.
        // Removing index 0 moves the rest down until none is left.
        while (!state->evidence().isEmpty())
            state->removeEvidence(0);
        // A good file goes along with each case, to show that one refusal does not reject the
        // whole pick.
        pick({ScriptedPicker::file(c.name, c.size), ScriptedPicker::file("ok.png")});
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(names(), (QStringList{c.name, "ok.png"})) << c.name.toStdString();
            EXPECT_TRUE(toasts.isEmpty()) << c.name.toStdString();
        } else {
            EXPECT_EQ(names(), QStringList{"ok.png"}) << c.name.toStdString() << ": the others are added";
            EXPECT_EQ(toasts, QStringList{c.refusal}) << c.name.toStdString();
        }
    }
}

TEST_F(ReportChatGroupStateTest, APickerFailureAsksToCheckThePermission)
{
    picker->fail = true;
    runTask(state->pickEvidence());
    EXPECT_EQ(toasts, QStringList{"无法读取所选图片，请检查相册权限"});
    // The flag has to be cleared on the failure path too, not just after a finished pick.
    EXPECT_FALSE(state->picking());
    EXPECT_TRUE(state->evidence().isEmpty());
}

TEST_F(ReportChatGroupStateTest, OtherWithANoteOfSpacesIsRefusedBeforeAnyUpload)
{
    pick({ScriptedPicker::file(QStringLiteral("a.png"))});
    state->selectReason(QStringLiteral("other"));
    EXPECT_EQ(state->noteLabel(), QStringLiteral("补充说明（必填）"));
    // Three spaces count as an empty note, and the check comes before the uploads: a.png is
    // present, yet `uploaded` stays 0.
    state->setNote(QStringLiteral("   "));
    EXPECT_FALSE(submit());
    EXPECT_EQ(toasts, QStringList{"选择其他原因时，请填写补充说明"});
    EXPECT_EQ(uploaded, 0);
    EXPECT_TRUE(reports().isEmpty());

    // The note of spaces is still set; only the reason changes, and that alone lets the report
    // through.
    state->selectReason(QStringLiteral("spam"));
    EXPECT_EQ(state->noteLabel(), QStringLiteral("补充说明（可选）"));
    EXPECT_TRUE(submit()) << "other reasons need no note";
}

TEST_F(ReportChatGroupStateTest, ARetryReusesKeyAndUploadsAndANewNoteOnlyMakesANewKey)
{
    pick({ScriptedPicker::file(QStringLiteral("a.png")), ScriptedPicker::file("b.jpg")});
    state->selectReason(QStringLiteral("fraud"));
    state->setNote(QStringLiteral(" 骗钱 "));
    // This refusal is queued for the first attempt only; later ones get the standing success
    // reply. The service's own message becomes the toast.
    world.server.enqueue("POST", kReports,
                         FakeReply::envelope(nullptr, 40001, QStringLiteral("举报过于频繁")));
    EXPECT_FALSE(submit());
    EXPECT_EQ(toasts, QStringList{"举报过于频繁"});
    EXPECT_FALSE(state->submitting());

    EXPECT_TRUE(submit());
    // The key stands for one content of the report. The plain retry keeps it, while the changed
    // note needs a new one. The screenshots are the same, so their two uploads serve all three
    // reports.
    state->setNote(QStringLiteral("骗钱，还拉人"));
    EXPECT_TRUE(submit());

    EXPECT_EQ(uploaded, 2) << "uploaded once for all three attempts";
    const QList<RecordedRequest> sent = reports();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(keyOf(sent[0]), keyOf(sent[1]));
    EXPECT_NE(keyOf(sent[1]), keyOf(sent[2]));
    for (const RecordedRequest &report : sent) {
        const nlohmann::json body = report.jsonBody();
        EXPECT_EQ(body.value("target_type", ""), "chat_group");
        EXPECT_EQ(body.value("target_id", 0), 7);
        EXPECT_EQ(body.value("reason_code", ""), "fraud");
        EXPECT_EQ(body["evidence_asset_ids"], nlohmann::json({"asset-1", "asset-2"}));
    }
    // The note was set as " 骗钱 " and is sent trimmed.
    EXPECT_EQ(sent[0].jsonBody().value("reason_note", ""), "骗钱");
}

TEST_F(ReportChatGroupStateTest, AFailedUploadSendsNoReportAndAChangedSetUploadsAgain)
{
    pick({ScriptedPicker::file(QStringLiteral("a.png")), ScriptedPicker::file("b.png")});
    state->selectReason(QStringLiteral("spam"));
    // The first file uploads as asset-0 and the second fails. The half-finished set is not kept,
    // so asset-0 must not turn up in a later report.
    world.server.enqueue("POST", kUploads, FakeReply::envelope({{"asset_id", "asset-0"}}));
    world.server.enqueue("POST", kUploads,
                         FakeReply::envelope(nullptr, 41300, QStringLiteral("图片过大")));
    EXPECT_FALSE(submit());
    EXPECT_TRUE(reports().isEmpty()) << "no report without all its screenshots";
    EXPECT_FALSE(state->uploadedAssetIds());

    // Both files are uploaded again and get asset-1 and asset-2 from the standing handler, in the
    // order of the drafts.
    EXPECT_TRUE(submit());
    EXPECT_EQ(reports().last().jsonBody()["evidence_asset_ids"],
              nlohmann::json({"asset-1", "asset-2"}));

    // Changing the screenshots drops both the stored asset ids and the request id, even after a
    // successful report. The remaining b.png is uploaded anew as asset-3.
    state->removeEvidence(0);
    EXPECT_FALSE(state->uploadedAssetIds());
    EXPECT_FALSE(state->requestId());
    EXPECT_TRUE(submit());
    EXPECT_EQ(reports().last().jsonBody()["evidence_asset_ids"], nlohmann::json({"asset-3"}));
}

TEST_F(ReportChatGroupStateTest, NothingIsSentWithoutAReasonOrForAnotherSession)
{
    EXPECT_FALSE(submit());
    // With a reason chosen, the ended session is the only thing left to stop the second attempt.
    // Both refusals are silent, so no toast is expected.
    state->selectReason(QStringLiteral("harassment"));
    world.signOut();
    EXPECT_FALSE(submit());
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_TRUE(toasts.isEmpty());
}

} // namespace
