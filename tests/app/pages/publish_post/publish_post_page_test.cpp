/*
 * Drives the post composer through a test screen with a held upload server, an in-memory draft
 * backend and a queue of picked images. Most tests wait until the page is ready, edit it, then
 * leave, save, sign out or publish, and compare the toasts, the location and the stored draft.
 * Drafts are found by a scope built from account, post type, community, activity and topic, so a
 * seeded draft must use the same scope as the page's address. Uploads stay open until a test
 * releases them, which keeps the in-between states steady enough to check.
 */
#include "app/components/common/bars/orvat_app_bar_text_action.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/buttons/thumbnail_remove_button.h"
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/common/image_viewer/image_preview_overlay.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_overlay_surface.h"
#include "app/components/mine/mine_inline_notice.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/mine/mine_setting_switch_row.h"
#include "app/components/post_composer/post_image_grid.h"
#include "app/components/post_composer/post_image_tile.h"
#include "app/pages/publish_post/publish_location_picker.h"
#include "app/pages/publish_post/publish_post_rows.h"
#include "app/pages/publish_post/publish_post_text_edit.h"
#include "app/pages/publish_post/publish_topic_picker.h"
#include "app/session/session_store.h"
#include "engine/engine_host.h"
#include "framework/async/spawn.h"
#include "framework/json/json.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/post_detail/post_detail_screen.h"
#include "tests/app/pages/publish_post/publish_post_screen.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// The encoded topic name reads 城市漫步, which the topic tests expect on the page. Activity 9 and
// topic 1 also enter the draft scope.
const QString kActivity = QStringLiteral("/publish?activity_id=9&activity_topic_id=1&activity_"
                                         "topic_name=%E5%9F%8E%E5%B8%82%E6%BC%AB%E6%AD%A5");
const QString kUploads = QStringLiteral("/api/v2/post-images");

// Needs a composer that is ready and has a scope. Tests that leave the page or sign out take the
// scope first, as the page may no longer give it afterwards.
PostDraftScope scopeOf(const PublishScreen &screen)
{
    return *screen.composer()->draftScope();
}

// Sets just text, topics and images, so the other fields of the draft keep their defaults.
PostDraft draftWith(QString content, QList<PostDraftTopic> topics = {},
                    QList<PostDraftImage> images = {})
{
    PostDraft draft;
    draft.content = std::move(content);
    draft.topics = std::move(topics);
    draft.images = std::move(images);
    return draft;
}

// Waits for the save to finish. Called while the screen is being prepared, it puts the draft in
// place before the page reads its own.
void seed(PublishScreen &screen, const PostDraftScope &scope, const PostDraft &draft)
{
    runTask(screen.store->save(scope, draft));
}

// Builds the scope the page should arrive at for account 42. The ids must match the address, or
// the seeded draft lands under another key and the page opens empty. Despite the default, other
// post types can be passed.
PostDraftScope personalScope(std::optional<qint64> community = std::nullopt,
                             std::optional<qint64> activity = std::nullopt,
                             std::optional<qint64> topic = std::nullopt,
                             QString type = QStringLiteral("personal"))
{
    return PostDraftScope::forBuild(QStringLiteral("42"), type, community, activity, topic);
}

} // namespace

TEST(PublishPostPage, AnUntouchedPageLeavesAtOnceAsDoesOneWithOnlyTheActivityTopic)
{
    // The second address brings a topic along, which the page must not count as the user's edit.
    for (const QString &location : {QStringLiteral("/publish"), kActivity}) {
        PublishScreen screen(location);
        ASSERT_TRUE(screen.waitReady()) << location.toStdString();
        EXPECT_FALSE(screen.composer()->hasEdits()) << location.toStdString();
        screen.pressBack();
        ASSERT_TRUE(screen.waitFor([&] { return screen.location() == QStringLiteral("/home"); }))
            << location.toStdString();
        EXPECT_EQ(screen.window().findChild<OrvatAlertDialog *>(), nullptr);
        // Leaving an untouched page must not store an empty draft, which would be restored on the
        // next visit.
        EXPECT_TRUE(screen.backend->files.isEmpty());
    }
}

TEST(PublishPostPage, TheActivityTopicIsFixedAndAFourthTopicIsRefused)
{
    PublishScreen screen(kActivity);
    ASSERT_TRUE(screen.waitReady());
    PublishPostPage *page = screen.composer();
    ASSERT_EQ(page->topics().size(), 1);
    EXPECT_EQ(page->topics().first().name, QStringLiteral("城市漫步"));
    EXPECT_EQ(page->topicChips()->chipTexts(), QStringList{QStringLiteral("#城市漫步")});
    // The argument is a topic id, not a position. Null means the chip for topic 1 has no remove
    // button at all.
    EXPECT_EQ(page->topicChips()->removeButton(1), nullptr);

    QTest::mouseClick(page->topicsRow(), Qt::LeftButton);
    PublishTopicPicker *picker = nullptr;
    // The picker opens and fills its catalogue over time, so each try moves the clock by 50 ms and
    // looks again until all four topics are there.
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(std::chrono::milliseconds(50));
        picker = screen.window().findChild<PublishTopicPicker *>();
        return picker && picker->catalogue().size() == 4;
    }));
    // A tap returns true even when the choice stays as it was, so the result is checked through
    // the toast and the final names. The choice goes 1, then 1 2, then 1 2 3; topic 4 is refused,
    // 2 is taken out, and 4 now fits, which leaves 1 3 4.
    EXPECT_TRUE(picker->tapTopic(1)); // the activity topic stays
    EXPECT_TRUE(picker->tapTopic(2));
    EXPECT_TRUE(picker->tapTopic(3));
    EXPECT_TRUE(picker->tapTopic(4));
    EXPECT_EQ(screen.toast(), QStringLiteral("最多选择 3 个话题"));
    EXPECT_TRUE(picker->tapTopic(2)); // a chosen one goes again
    EXPECT_TRUE(picker->tapTopic(4));
    saveSnapshots(screen.window(), QStringLiteral("publish_topic_picker"));
    QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("publish-topic-done")),
                      Qt::LeftButton);
    // The page takes over the picker's choice after the done button, so its topics are read once
    // there are three.
    ASSERT_TRUE(screen.waitFor([&] { return page->topics().size() == 3; }));
    QStringList names;
    for (const ContentTopic &topic : page->topics())
        names << topic.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("城市漫步"), QStringLiteral("摄影"),
                                  QStringLiteral("读书")}));
    // Two topics beyond the activity's own now count as edits, while the activity topic alone did
    // not.
    EXPECT_TRUE(page->hasEdits());

    // A chip's remove takes its topic out; the activity topic has none.
    ThumbnailRemoveButton *remove = page->topicChips()->removeButton(3);
    // Topic 3 is 摄影, so taking it out leaves 城市漫步 and 读书.
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(page->topicChips()->chipTexts(),
              (QStringList{QStringLiteral("#城市漫步"), QStringLiteral("#读书")}));
}

TEST(PublishPostPage, ARestoredDraftPutsTheActivityTopicFirstWithoutADuplicate)
{
    // The draft holds topic 1 as well, and so does the address. Merging them must give one chip
    // for it, in first place, followed by the draft's 咖啡.
    PublishScreen screen(kActivity, [](PublishScreen &s) {
        seed(s, personalScope(std::nullopt, 9, 1),
             draftWith(QStringLiteral("周末去走走"), {PostDraftTopic{1, QStringLiteral("城市漫步")},
                                                      PostDraftTopic{2, QStringLiteral("咖啡")}}));
    });
    ASSERT_TRUE(screen.waitReady());
    PublishPostPage *page = screen.composer();
    EXPECT_EQ(page->textEdit()->toPlainText(), QStringLiteral("周末去走走"));
    EXPECT_EQ(page->topicChips()->chipTexts(),
              (QStringList{QStringLiteral("#城市漫步"), QStringLiteral("#咖啡")}));
    EXPECT_EQ(screen.toast(), QStringLiteral("已恢复本机草稿"));
    EXPECT_TRUE(page->draftRestored());
}

TEST(PublishPostPage, LeavingWithEditsAsksWithTheTextThatFitsTheImages)
{
    PublishScreen screen;
    ASSERT_TRUE(screen.waitReady());
    screen.typeText(QStringLiteral("今天的晚霞"));
    screen.pressBack();
    OrvatAlertDialog *dialog = screen.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(screen.dialogText(dialog), QStringLiteral("草稿仅保存在本机，发布成功后清除。"));
    saveSnapshots(screen.window(), QStringLiteral("publish_leave_prompt"));
    // Staying must leave the text in place, since the second half of the test goes on from the
    // same page.
    screen.press(dialog, QStringLiteral("继续编辑"));
    EXPECT_EQ(screen.location(), QStringLiteral("/publish"));

    // With a picture still going up, the prompt says the uploads stop.
    screen.picks->append({pickedPng(QStringLiteral("a.png"))});
    // Starts the picking directly, without a press on the grid. The task runs on its own while the
    // test waits for the upload to reach the server.
    spawn(screen.composer()->images().pickImages(), QStringLiteral("test.pick"));
    // The server keeps the upload open, so the image is surely unfinished when back is pressed and
    // the longer prompt is due.
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 1; }));
    screen.pressBack();
    dialog = screen.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(screen.dialogText(dialog),
              QStringLiteral(
                  "图片仍在上传。草稿保存在本机，退出将停止后续上传，恢复时继续处理未完成图片。"));

    // "放弃" clears the stored draft and leaves.
    screen.press(dialog, QStringLiteral("放弃"));
    ASSERT_TRUE(screen.waitFor([&] { return screen.location() == QStringLiteral("/home"); }));
    EXPECT_TRUE(screen.backend->files.isEmpty());
}

// The image whose upload has finished is stored with its asset id and the other without one. On
// reopening, that difference decides which image still has to be uploaded.
TEST(PublishPostPage, SavingWhileUploadingKeepsNoAssetIdsAndTheImagesComeBackQueued)
{
    PublishScreen screen;
    ASSERT_TRUE(screen.waitReady());
    screen.typeText(QStringLiteral("两张照片"));
    screen.picks->append({pickedPng(QStringLiteral("a.png")), pickedPng(QStringLiteral("b.jpg"))});
    spawn(screen.composer()->images().pickImages(), QStringLiteral("test.pick"));
    // Both uploads are open at the same time, so releasing one leaves the other in progress.
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 2; }));
    // The first finishes; the second is still going up.
    ASSERT_TRUE(screen.server.release(FakeReply::envelope({{"source_id", "src-a"}})));
    // Leaving before the page has taken in the reply could store the first image without its id.
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.composer()->images().images().first().state == ComposerImageState::uploaded;
    }));
    // Read while the composer is still on screen; the stored draft is looked up after it has gone.
    const PostDraftScope scope = scopeOf(screen);
    screen.pressBack();
    OrvatAlertDialog *dialog = screen.dialog();
    ASSERT_NE(dialog, nullptr);
    screen.press(dialog, QStringLiteral("保存草稿并退出"));
    ASSERT_TRUE(screen.waitFor([&] { return screen.location() == QStringLiteral("/home"); }));

    const std::optional<PostDraft> saved = screen.storedDraft(scope);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->content, QStringLiteral("两张照片"));
    ASSERT_EQ(saved->images.size(), 2);
    EXPECT_EQ(saved->images[0].assetId, QStringLiteral("src-a"));
    EXPECT_EQ(saved->images[1].assetId, std::nullopt);
    // The file name is kept even without an asset id, so the unfinished image can still be told
    // apart.
    EXPECT_EQ(saved->images[1].fileName, QStringLiteral("b.jpg"));

    screen.reopen(QStringLiteral("/publish"));
    ASSERT_TRUE(screen.waitReady());
    const QList<ComposerImage> &images = screen.composer()->images().images();
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0].state, ComposerImageState::uploaded);
    // Checked as "not uploaded" instead of one exact state, since the reopened page may already
    // have started the upload again.
    EXPECT_NE(images[1].state, ComposerImageState::uploaded);
    EXPECT_EQ(screen.composer()->textEdit()->toPlainText(), QStringLiteral("两张照片"));
}

TEST(PublishPostPage, SigningOutLocksThePageStopsUploadsKeepsTheDraftAndBackLeaves)
{
    PublishScreen screen;
    ASSERT_TRUE(screen.waitReady());
    // Taken while account 42 is signed in, because the draft must be found under that account
    // after the session is cleared.
    const PostDraftScope scope = scopeOf(screen);
    screen.typeText(QStringLiteral("写了一半"));
    screen.picks->append({pickedPng(QStringLiteral("a.png"))});
    spawn(screen.composer()->images().pickImages(), QStringLiteral("test.pick"));
    // An upload has to be open at the moment of signing out, or the later check for none in flight
    // would prove nothing.
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 1; }));

    screen.container().read(sessionStoreProvider.notifier()).clear();
    screen.settle();
    PublishPostPage *page = screen.composer();
    ASSERT_TRUE(page->sessionChanged());
    EXPECT_EQ(page->notice()->message(), QStringLiteral("账号已变化，请返回后重新进入发布页"));
    // Reading the draft again would not help a changed account, so the notice comes without the
    // retry button.
    EXPECT_FALSE(page->retryReadButton()->isVisible());
    // The server has released nothing, so the count can reach zero only if the page itself gives
    // up the upload.
    EXPECT_TRUE(screen.waitFor([&] { return page->images().inFlight() == 0; }));
    EXPECT_FALSE(page->publishAction()->isEnabled());
    // Publishing is locked but back must keep working, as it is the way out that the notice names.
    EXPECT_TRUE(page->appBar()->backButton()->isEnabled());
    saveSnapshots(screen.window(), QStringLiteral("publish_signed_out"));

    // What was written stays for that account.
    ASSERT_TRUE(screen.waitFor([&] { return screen.backend->writes == 1; }));
    const std::optional<PostDraft> kept = screen.storedDraft(scope);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->content, QStringLiteral("写了一半"));
    EXPECT_EQ(kept->images.size(), 1);

    screen.pressBack();
    ASSERT_TRUE(screen.waitFor([&] { return screen.location() == QStringLiteral("/home"); }));
    EXPECT_EQ(screen.window().findChild<OrvatAlertDialog *>(), nullptr);
    // Still one write: going back neither asks nor stores again under the changed session.
    EXPECT_EQ(screen.backend->writes, 1);
}

TEST(PublishPostPage, AnUnreadableDraftOffersRetryAndAConfirmedDelete)
{
    // The broken bytes go straight into the backend, past the store, at the key the plain address
    // uses.
    PublishScreen screen(QStringLiteral("/publish"), [](PublishScreen &s) {
        s.backend->files.insert(personalScope().storageKey(), QByteArray("{not json"));
    });
    // Ready means that the read has ended, not that it worked; the failure is a separate flag.
    ASSERT_TRUE(screen.waitReady());
    PublishPostPage *page = screen.composer();
    ASSERT_TRUE(page->draftReadFailed());
    EXPECT_EQ(page->notice()->message(),
              QStringLiteral("本机草稿读取失败，原内容未被覆盖。请重试读取。"));
    EXPECT_TRUE(page->retryReadButton()->isVisible());
    // Publishing stays off because the editor has not been given the stored text, and going on
    // could replace it.
    EXPECT_FALSE(page->publishAction()->isEnabled());
    saveSnapshots(screen.window(), QStringLiteral("publish_draft_unreadable"));

    // Retrying reads again and fails again; the file is untouched.
    QTest::mouseClick(page->retryReadButton(), Qt::LeftButton);
    ASSERT_TRUE(screen.waitReady());
    EXPECT_TRUE(page->draftReadFailed());
    // Compared byte by byte, so a retry that rewrites or drops the file would be noticed.
    EXPECT_EQ(screen.backend->files.value(personalScope().storageKey()), QByteArray("{not json"));

    // "取消" keeps it; "删除" removes it and brings back the empty editor.
    QTest::mouseClick(page->deleteDraftButton(), Qt::LeftButton);
    OrvatAlertDialog *dialog = screen.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->tone(), OrvatDialogTone::Destructive);
    screen.press(dialog, QStringLiteral("取消"));
    EXPECT_TRUE(page->draftReadFailed());
    EXPECT_FALSE(screen.backend->files.isEmpty());

    // First the delete is made to fail. The page has to stay in the failed state, so that the user
    // can try again without losing the file.
    screen.backend->failRemove = true;
    screen.advance(std::chrono::milliseconds(600));
    QTest::mouseClick(page->deleteDraftButton(), Qt::LeftButton);
    dialog = screen.dialog();
    ASSERT_NE(dialog, nullptr);
    screen.press(dialog, QStringLiteral("删除"));
    // The saving flag covers deletes too, so the toast is read once the work has ended.
    ASSERT_TRUE(screen.waitFor([&] { return !page->draftSaving(); }));
    EXPECT_EQ(screen.toast(), QStringLiteral("草稿删除失败，请重试"));
    EXPECT_TRUE(page->draftReadFailed());

    screen.backend->failRemove = false;
    screen.advance(std::chrono::milliseconds(600));
    QTest::mouseClick(page->deleteDraftButton(), Qt::LeftButton);
    dialog = screen.dialog();
    ASSERT_NE(dialog, nullptr);
    screen.press(dialog, QStringLiteral("删除"));
    // After a delete that works, the failed state ends, and the page shows the empty form without
    // being opened again.
    ASSERT_TRUE(screen.waitFor([&] { return !page->draftReadFailed(); }));
    EXPECT_TRUE(screen.backend->files.isEmpty());
    EXPECT_TRUE(page->form()->isVisible());
}

TEST(PublishPostPage, SaveAndClearFailuresKeepThePageWithTheirToasts)
{
    // Each case pairs a button of the leave prompt with the toast for its own failure.
    const struct
    {
        const char *button;
        const char *toast;
    } cases[] = {
        {"保存草稿并退出", "草稿保存失败，请检查本机存储后重试，内容仍保留"},
        {"放弃", "草稿删除失败，尚未退出，请重试"},
    };
    for (const auto &c : cases) {
        PublishScreen screen;
        ASSERT_TRUE(screen.waitReady());
        screen.typeText(QStringLiteral("还没写完"));
        // Both failures are switched on in both cases: saving runs into the write and "放弃" into
        // the remove.
        screen.backend->failWrite = true;
        screen.backend->failRemove = true;
        screen.pressBack();
        OrvatAlertDialog *dialog = screen.dialog();
        ASSERT_NE(dialog, nullptr) << c.button;
        screen.press(dialog, QString::fromUtf8(c.button));
        ASSERT_TRUE(screen.waitFor([&] { return !screen.composer()->draftSaving(); }));
        EXPECT_EQ(screen.toast(), QString::fromUtf8(c.toast));
        // Nothing was stored, so leaving now would lose the text. The page therefore has to stay,
        // with its content.
        EXPECT_EQ(screen.location(), QStringLiteral("/publish"));
        EXPECT_EQ(screen.composer()->textEdit()->toPlainText(), QStringLiteral("还没写完"));
    }
}

TEST(PublishPostPage, ABlankLocationToastsAndAChosenOneShowsItsLine)
{
    PublishScreen screen;
    ASSERT_TRUE(screen.waitReady());
    PublishPostPage *page = screen.composer();
    EXPECT_FALSE(page->locationLine()->isVisible());
    QTest::mouseClick(page->locationRow(), Qt::LeftButton);
    PublishLocationPicker *picker = nullptr;
    // The opened picker is kept in a variable outside the loop, as the steps below work on it
    // directly.
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(std::chrono::milliseconds(50));
        picker = screen.window().findChild<PublishLocationPicker *>();
        return picker != nullptr;
    }));
    // Spaces alone count as no location. The same picker is used again below, so it has to stay
    // open after the toast.
    picker->field()->setText(QStringLiteral("   "));
    picker->confirm();
    EXPECT_EQ(screen.toast(), QStringLiteral("请输入位置"));

    // The outer spaces are cut off, and the page is expected to hold 杭州·西湖.
    picker->field()->setText(QStringLiteral("  杭州·西湖 "));
    // Showing the location is on at first, so one press turns it off, which the line then gives as
    // 仅记录.
    QTest::mouseClick(picker->switchRow(), Qt::LeftButton);
    picker->confirm();
    ASSERT_TRUE(screen.waitFor([&] { return page->locationText().has_value(); }));
    EXPECT_EQ(*page->locationText(), QStringLiteral("杭州·西湖"));
    EXPECT_FALSE(page->showLocation());
    EXPECT_EQ(page->locationRow()->value(), QStringLiteral("修改"));
    EXPECT_EQ(page->locationLine()->text(), QStringLiteral("杭州·西湖"));
    EXPECT_EQ(page->locationLine()->visibility(), QStringLiteral("仅记录"));
    EXPECT_TRUE(page->hasEdits());

    QTest::mouseClick(page->locationLine()->removeButton(), Qt::LeftButton);
    // Removing the location also turns showing it back on. If the switch stayed off, the page
    // would still count as edited with nothing left to see.
    EXPECT_FALSE(page->locationText());
    EXPECT_TRUE(page->showLocation());
    EXPECT_FALSE(page->hasEdits());
}

TEST(PublishPostPage, ACreatorComposerHasNoCommunityOrActivityButItsDraftScopeKeepsThem)
{
    // A creator address that also names community 5, activity 9 and topic 1, so that the page has
    // something to leave out.
    PublishScreen screen(
        QStringLiteral("/publish?post_type=creator&community_id=5&activity_id=9&activity_topic_id=1"
                       "&activity_topic_name=x"));
    ASSERT_TRUE(screen.waitReady());
    PublishPostPage *page = screen.composer();
    EXPECT_EQ(page->appBar()->title(), QStringLiteral("发布作品"));
    // The row is not built at all for a creator, which is why this compares with null and not with
    // hidden.
    EXPECT_EQ(page->communityRow(), nullptr);
    EXPECT_FALSE(page->communityId());
    EXPECT_TRUE(page->topics().isEmpty());
    EXPECT_FALSE(page->hasEdits());
    // The ids the page does not show still belong to the scope, so its draft stays apart from one
    // written without them.
    EXPECT_EQ(scopeOf(screen), personalScope(5, 9, 1, QStringLiteral("creator")));

    // A text work goes out as the creator's, with no community and no activity.
    screen.server.on("POST", QStringLiteral("/api/v1/posts"),
                     FakeReply::envelope(detailPost(77, 42)));
    screen.typeText(QStringLiteral("新作品"));
    ASSERT_TRUE(page->publishAction()->isEnabled());
    QTest::mouseClick(page->publishAction(), Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] { return screen.location() == QStringLiteral("/posts/77"); }));
    const json body =
        screen.server.requestsTo("POST", QStringLiteral("/api/v1/posts")).first().jsonBody();
    EXPECT_EQ(body.value("post_type", ""), "creator");
    // A missing key and an explicit null both pass, and a real value fails. The contains check
    // must come first, since reading a missing key of a const json object is not allowed.
    EXPECT_FALSE(body.contains("community_id") && !body["community_id"].is_null());
    EXPECT_FALSE(body.contains("activity_id") && !body["activity_id"].is_null());
}

TEST(PublishPostPage, ClosingTheWindowWithEditsSavesTheDraftBeforeItCloses)
{
    PublishScreen screen;
    ASSERT_TRUE(screen.waitReady());
    AppLifecycle *lifecycle = screen.engine.host().lifecycle();
    // Nothing to keep: the window may close at once.
    EXPECT_TRUE(lifecycle->requestClose());

    const PostDraftScope scope = scopeOf(screen);
    screen.typeText(QStringLiteral("窗口要关了"));
    // Set up before the close is asked for, so that a signal sent during the request is counted as
    // well.
    QSignalSpy resumed(lifecycle, &AppLifecycle::closeResumed);
    // A save that finishes within the request lets the window close at once;
    // otherwise the close waits for it and resumes.
    if (!lifecycle->requestClose()) {
        // The close was put off until the draft is stored. Exactly one signal is expected, and
        // after it a second request must go through.
        ASSERT_TRUE(screen.waitFor([&] { return resumed.count() == 1; }));
        EXPECT_TRUE(lifecycle->requestClose());
    }
    const std::optional<PostDraft> kept = screen.storedDraft(scope);
    ASSERT_TRUE(kept) << "the draft is stored before the window may close";
    EXPECT_EQ(kept->content, QStringLiteral("窗口要关了"));
}

TEST(PublishPostPage, RendersEmptyAndWithImagesAndTopics)
{
    PublishScreen screen(kActivity);
    ASSERT_TRUE(screen.waitReady());
    // Taken before anything is typed, so the picture shows just the activity topic that came with
    // the address.
    saveSnapshots(screen.window(), QStringLiteral("publish_empty"));
    screen.typeText(QStringLiteral("周末的城市漫步，从西湖边开始。"));
    // Two different colours, so the tiles can be told apart in the picture.
    screen.picks->append({pickedPng(QStringLiteral("a.png"), QColor(0x2C, 0x8F, 0xA3)),
                          pickedPng(QStringLiteral("b.png"), QColor(0xE0, 0x8A, 0x3C))});
    spawn(screen.composer()->images().pickImages(), QStringLiteral("test.pick"));
    // With both uploads kept open, the button stays at 上传中 while the checks and the picture are
    // made.
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 2; }));
    PublishPostPage *page = screen.composer();
    EXPECT_EQ(page->publishAction()->text(), QStringLiteral("上传中"));
    EXPECT_FALSE(page->publishAction()->isEnabled());
    EXPECT_TRUE(page->watermarkRow()->isVisible());
    // Punctuation counts: seven characters, a comma, six more and a full stop make 15 of the 5000
    // allowed.
    EXPECT_EQ(page->counter()->text(), QStringLiteral("15/5000"));
    saveSnapshots(screen.window(), QStringLiteral("publish_with_images"));
}

TEST(PublishPostPage, AFileThatIsNoPictureIsCountedAndSkippedWhileTheOthersAreAdded)
{
    PublishScreen screen;
    ASSERT_TRUE(screen.waitReady());
    // The file panel hands over paths, so this test needs real files; the folder and its contents
    // go when the test ends.
    QTemporaryDir dir;
    QStringList paths;
    // The text file stands second, so the test also shows that the pictures after it are still
    // read.
    for (const char *name : {"a.png", "notes.txt", "b.png", "c.png"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        // The file is closed at the end of each pass, so its bytes are on disk before the page
        // reads the path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The text file gets plain text. The others get real picture bytes, whatever their names
        // would suggest.
        file.write(QByteArray(name).endsWith(".txt")
                       ? QByteArray("周末去西湖")
                       : pickedPng(QString::fromLatin1(name)).bytes.value());
        paths << path;
    }
    *screen.usesFilePanel = true;
    // The panel's answer is set before the click, because the click asks for it.
    screen.engine.fileSelector().choosePaths(QStringLiteral("openFiles"), paths);
    screen.composer()->imageGrid()->addTile()->click();
    ComposerImageQueue &images = screen.composer()->images();
    // Waiting for the count alone could read the toast too early; picking must have ended as well.
    ASSERT_TRUE(screen.waitFor([&] { return images.count() == 3 && !images.isPicking(); }));
    QStringList names;
    for (const ComposerImage &image : images.images())
        names << image.fileName;
    // The three pictures keep the order in which they were chosen, with no gap where the text file
    // was.
    EXPECT_EQ(names, (QStringList{QStringLiteral("a.png"), QStringLiteral("b.png"),
                                  QStringLiteral("c.png")}));
    EXPECT_EQ(screen.toast(), QStringLiteral("1 张图片读取失败，请重新选择"));

    // Only a failure of the picker itself blames the permission.
    screen.engine.fileSelector().answerNext(QStringLiteral("openFiles"), QStringLiteral("broken"));
    screen.composer()->imageGrid()->addTile()->click();
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.toast() == QStringLiteral("无法读取所选图片，请检查相册权限"); }));
    // A failed picker adds nothing and takes away nothing, so the three earlier pictures remain.
    EXPECT_EQ(images.count(), 3);
}

TEST(PublishPostPage, APreparedTileOpensItsPictureFullScreen)
{
    PublishScreen screen;
    ASSERT_TRUE(screen.waitReady());
    // Copied into the handler, which needs the server's own address to build full picture
    // addresses.
    const QString origin = screen.server.origin();
    screen.server.on(
        "POST", QStringLiteral("/api/v2/post-publications/prepare"),
        [origin](const RecordedRequest &request) {
            json urls = json::array();
            // One address per source id, numbered from 0: two uploaded images give /prepared/0.png
            // and /prepared/1.png.
            const std::size_t count = request.jsonBody()["source_ids"].size();
            for (std::size_t i = 0; i < count; ++i)
                urls.push_back((origin + QStringLiteral("/prepared/%1.png").arg(i)).toStdString());
            return FakeReply::envelope({{"id", "pub-1"}, {"state", "ready"}, {"image_urls", urls}});
        });
    screen.picks->append({pickedPng(QStringLiteral("a.png")), pickedPng(QStringLiteral("b.png"))});
    spawn(screen.composer()->images().pickImages(), QStringLiteral("test.pick"));
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 2; }));
    // Each release answers one upload, so two are needed before both images have a source id and
    // can be prepared.
    ASSERT_TRUE(screen.server.release(FakeReply::envelope({{"source_id", "src-a"}})));
    ASSERT_TRUE(screen.server.release(FakeReply::envelope({{"source_id", "src-b"}})));
    PostImageGrid *grid = screen.composer()->imageGrid();
    ASSERT_TRUE(screen.waitFor([&] {
        const QList<PostImageTile *> tiles = grid->tiles();
        // The second tile has to show its prepared picture before the tap. Visibility is asked
        // relative to the tile, so it does not depend on the widgets around it.
        return tiles.size() == 2 && tiles[1]->previewImage() &&
               tiles[1]->previewImage()->isVisibleTo(tiles[1]);
    }));

    QTest::mouseClick(grid->tiles()[1], Qt::LeftButton);
    ImagePreviewOverlay *preview = nullptr;
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(std::chrono::milliseconds(50));
        preview = screen.window().findChild<ImagePreviewOverlay *>();
        return preview != nullptr;
    }));
    ASSERT_NE(preview->image(), nullptr);
    // The second tile has index 1 and must open the second address, so a preview that starts at
    // the first picture fails here.
    EXPECT_EQ(preview->image()->address(), origin + QStringLiteral("/prepared/1.png"));
    EXPECT_EQ(screen.composer()->images().count(), 2) << "a tap on a picture changes nothing";
}
