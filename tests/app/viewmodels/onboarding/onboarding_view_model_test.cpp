/*
 * Runs the onboarding view model from first load to finished completion against a scripted server
 * and in-memory preferences. A typical test initializes, sets a nickname, toggles interests and
 * completes, then compares the live draft, the stored draft and the session. Failures are placed
 * at exact moments: a refused PUT, preferences that stop writing once the PUT is accepted, or an
 * account switch while an upload is held open. Initializing comes first, because it restores the
 * saved draft or supplies the built-in avatar that a later upload sends.
 */
#include "app/core/errors/api_exception.h"
#include "app/models/onboarding/builtin_avatars.h"
#include "app/models/onboarding/onboarding_state_error.h"
#include "app/stores/onboarding/onboarding_avatar_store.h"
#include "onboarding_world.h"
#include "tests/support/in_memory_preferences.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"
#include "tests/support/thrown_by.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

class OnboardingViewModelTest : public ::testing::Test
{
protected:
    OnboardingWorld world;

    OnboardingViewModel &vm() { return world.viewModel(); }
    // Ids run from 101, so a count of 3 toggles 101, 102 and 103. A toggle flips, so calling this
    // again without clearing first would switch the same ids off.
    void chooseInterests(int count)
    {
        for (int i = 1; i <= count; ++i)
            vm().toggleInterest(QString::number(100 + i));
    }
    int puts() { return world.auth.server.count("PUT", OnboardingWorld::onboardingPath); }
    // An error of another type is not caught here and goes on to fail the test, rather than
    // passing as an empty message.
    static QString messageOf(std::exception_ptr error)
    {
        try {
            std::rethrow_exception(error);
        } catch (const OnboardingStateError &e) {
            return e.message();
        } catch (const ApiException &e) {
            return e.message();
        }
    }
    // The message of the error `task` fails with, or empty.
    template <typename Task> QString failureOf(Task task)
    {
        // The task is moved because a coroutine task has a single owner and cannot be copied.
        try {
            runTask(std::move(task));
        } catch (...) {
            return messageOf(std::current_exception());
        }
        return {};
    }
};

} // namespace

TEST_F(OnboardingViewModelTest, AFreshAccountGetsABuiltInAvatarStoredWithoutItsBytes)
{
    runTask(vm().initialize());
    const OnboardingDraft &draft = world.draft();
    ASSERT_TRUE(draft.defaultAvatarId);
    // Membership in the list is enough, so the test does not depend on which avatar was picked.
    EXPECT_TRUE(BuiltinAvatars::ids().contains(*draft.defaultAvatarId));
    ASSERT_TRUE(draft.avatarBytes);
    EXPECT_FALSE(draft.avatarBytes->isEmpty());
    EXPECT_EQ(draft.mimeType, QStringLiteral("image/webp"));
    EXPECT_EQ(draft.fileName, *draft.defaultAvatarId + QStringLiteral(".webp"));

    const auto stored = world.storedDraft(QStringLiteral("42"));
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["default_avatar_id"], draft.defaultAvatarId->toStdString());
    // The id alone is stored, since the image of a built-in avatar can be loaded again from it.
    EXPECT_TRUE((*stored)["bytes"].is_null());
    // Seven keys are the whole stored form, the same seven the restart test writes. Interests are
    // not among them, so saving them too would fail here.
    EXPECT_EQ(stored->size(), 7u);
    EXPECT_EQ(world.uploads, 0) << "nothing is uploaded before it is needed";
}

TEST_F(OnboardingViewModelTest, ARestartRestoresNicknameAndAvatarButNotInterests)
{
    // Must be stored before initialize() reads it. The image is Base64 text because JSON cannot
    // carry raw bytes.
    world.storeDraft(QStringLiteral("42"),
                     json{{"default_avatar_id", nullptr},
                          {"bytes", QByteArray("png-bytes").toBase64().toStdString()},
                          {"nickname", "阿青 "},
                          {"file_name", "me.png"},
                          {"mime_type", "image/png"},
                          {"asset_id", "asset-9"},
                          {"url", "https://cdn.example/a9.png"}});
    // Another account's draft is separate.
    world.storeDraft(QStringLiteral("43"), json{{"default_avatar_id", nullptr},
                                                {"bytes", nullptr},
                                                {"nickname", "别人"},
                                                {"file_name", nullptr},
                                                {"mime_type", nullptr},
                                                {"asset_id", nullptr},
                                                {"url", nullptr}});
    runTask(vm().initialize());
    const OnboardingDraft &draft = world.draft();
    // The trailing space survives the restore. Trimming belongs to completion, so a half-typed
    // name comes back as it was.
    EXPECT_EQ(draft.nickname, QStringLiteral("阿青 "));
    EXPECT_EQ(draft.avatarBytes, QByteArray("png-bytes"));
    EXPECT_EQ(draft.avatarAssetId, QStringLiteral("asset-9"));
    EXPECT_EQ(draft.fileName, QStringLiteral("me.png"));
    EXPECT_TRUE(draft.interestIds.isEmpty());
    EXPECT_NE(world.container().read(onboardingAvatarStoreProvider)->key(QStringLiteral("42")),
              world.container().read(onboardingAvatarStoreProvider)->key(QStringLiteral("43")));

    // An unknown built-in avatar id cannot be restored.
    world.storeDraft(QStringLiteral("43"), json{{"default_avatar_id", "avatar_gone"}});
    // Switching to 43 makes the next initialize() read the draft just written under that account's
    // key.
    world.signIn(QStringLiteral("43"));
    EXPECT_EQ(failureOf(vm().initialize()), QStringLiteral("默认头像资源不存在，请重新选择头像"));
}

TEST_F(OnboardingViewModelTest, CompletionNeedsANicknameAndThreeInterestsBeforeAnyRequest)
{
    runTask(vm().initialize());
    struct Case
    {
        const char *what;
        QString nickname;
        int interests;
    };
    // Each case breaks one rule alone: a good name with too few interests, then enough interests
    // with a name that is empty once trimmed.
    const Case cases[] = {{"two interests", QStringLiteral("阿青"), 2},
                          {"a nickname of spaces", QStringLiteral("   "), 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        vm().updateProfile(c.nickname);
        // A copy: each toggle replaces the draft the loop would walk.
        const QStringList chosen = world.draft().interestIds;
        // Switches off what the previous case chose. Without this, the second case would flip 101
        // and 102 off, leave only 103 chosen, and be refused for its interests instead of its
        // nickname.
        for (const QString &id : chosen)
            vm().toggleInterest(id);
        chooseInterests(c.interests);
        EXPECT_EQ(failureOf(vm().complete()), QStringLiteral("请完成昵称和至少 3 个兴趣标签"));
    }
    // Zero requests of any kind, so the check also comes before the avatar upload.
    EXPECT_EQ(world.auth.server.requests().size(), 0);
    EXPECT_FALSE(vm().isCompleting());
}

TEST_F(OnboardingViewModelTest, CompletionSendsEverythingAndMovesTheSessionOn)
{
    runTask(vm().initialize());
    vm().updateProfile(QStringLiteral("  新朋友 "));
    chooseInterests(5);
    runTask(vm().complete());

    // initialize() chose an avatar without uploading it, so complete() uploads it first. That is
    // upload number 1, which the server names "asset-1" and the PUT below must carry.
    EXPECT_EQ(world.uploads, 1);
    const json body =
        world.auth.server.requestsTo("PUT", OnboardingWorld::onboardingPath).last().jsonBody();
    EXPECT_EQ(body["nickname"], "新朋友");
    // Ids travel as strings, in the order they were toggled.
    EXPECT_EQ(body["interest_ids"], json({"101", "102", "103", "104", "105"}));
    EXPECT_EQ(body["avatar_asset_id"], "asset-1");
    EXPECT_EQ(world.auth.session().nextStep, QStringLiteral("entry_home"));
    // Moving to the next step must leave the tokens of the session as they were.
    EXPECT_EQ(world.auth.session().accessToken, QStringLiteral("a-42"));
    EXPECT_EQ(world.auth.users()->currentUser()->nickname(), QStringLiteral("新朋友"));
    EXPECT_FALSE(world.storedDraft(QStringLiteral("42"))) << "the draft is gone";
}

TEST_F(OnboardingViewModelTest, AnUnusableAvatarIsUploadedAgainOnTheNextAttempt)
{
    // A queued reply answers one request. The second PUT falls back to the accepting reply set up
    // by the world.
    world.auth.server.enqueue(
        "PUT", OnboardingWorld::onboardingPath,
        FakeReply::json({{"code", 40901}, {"message", "媒体资产尚未完成上传确认"}}, 409));
    runTask(vm().initialize());
    vm().updateProfile(QStringLiteral("阿青"));
    chooseInterests(3);
    EXPECT_EQ(failureOf(vm().complete()),
              QStringLiteral("头像资产已不可用，请重试以重新上传原头像"));
    // The dead asset id is dropped but the bytes stay, so the retry has an image to upload and no
    // id that would let it skip the upload.
    EXPECT_FALSE(world.draft().avatarAssetId);
    EXPECT_TRUE(world.draft().avatarBytes) << "the image is kept";
    EXPECT_EQ(world.draft().interestIds.size(), 3);
    // The stored copy must forget the id as well, or a restart would bring it back.
    EXPECT_TRUE((*world.storedDraft(QStringLiteral("42")))["asset_id"].is_null());

    runTask(vm().complete());
    // The second upload raises the counter to 2, hence "asset-2" in the second PUT.
    EXPECT_EQ(world.uploads, 2);
    EXPECT_EQ(world.auth.server.requestsTo("PUT", OnboardingWorld::onboardingPath)
                  .last()
                  .jsonBody()["avatar_asset_id"],
              "asset-2");
    EXPECT_EQ(world.auth.session().nextStep, QStringLiteral("entry_home"));

    // Another refusal is the server's message, unchanged.
    EXPECT_EQ(puts(), 2);
}

TEST_F(OnboardingViewModelTest, AnAcceptedCompletionIsNeverSentTwice)
{
    runTask(vm().initialize());
    vm().updateProfile(QStringLiteral("阿青"));
    chooseInterests(3);
    // Once the service has accepted, the device refuses every write: the
    // draft cannot be removed and the current user cannot be stored.
    InMemoryPreferences &preferences = world.auth.engine.preferences();
    // The switch is thrown inside the handler, so the writes made before the PUT still succeed and
    // those after it fail.
    world.auth.server.on("PUT", OnboardingWorld::onboardingPath,
                         [&preferences](const RecordedRequest &) {
                             preferences.failAllWrites();
                             return FakeReply::envelope(OnboardingWorld::profileJson());
                         });
    EXPECT_THROW(runTask(vm().complete()), std::exception);
    // The next step has not moved although the server accepted, because the local part of the
    // completion did not finish.
    EXPECT_EQ(world.auth.session().nextStep, QStringLiteral("complete_profile"));
    EXPECT_FALSE(vm().isCompleting());
    EXPECT_TRUE(world.auth.engine.logMessages(QStringLiteral("orvat.onboarding"))
                    .first()
                    .startsWith(QStringLiteral("draft_remove_failed")));

    preferences.acceptWrites();
    // The retry must remember the acceptance and redo just the local steps. A second PUT would run
    // the handler again and make the writes fail once more.
    runTask(vm().complete());
    EXPECT_EQ(puts(), 1);
    EXPECT_EQ(world.uploads, 1);
    EXPECT_EQ(world.auth.session().nextStep, QStringLiteral("entry_home"));
    EXPECT_FALSE(world.storedDraft(QStringLiteral("42")));
}

TEST_F(OnboardingViewModelTest, ADraftThatCannotBeRemovedDoesNotHoldTheAccountBack)
{
    runTask(vm().initialize());
    vm().updateProfile(QStringLiteral("阿青"));
    chooseInterests(3);
    // Uploading ahead gets the upload's own draft write out of the way before the failure is
    // armed.
    runTask(vm().ensureAvatarUploaded());
    // Only the removal of the draft fails: the write right after the PUT.
    InMemoryPreferences &preferences = world.auth.engine.preferences();
    world.auth.server.on("PUT", OnboardingWorld::onboardingPath,
                         [&preferences](const RecordedRequest &) {
                             preferences.failNextWrite();
                             return FakeReply::envelope(OnboardingWorld::profileJson());
                         });
    runTask(vm().complete());
    EXPECT_TRUE(world.storedDraft(QStringLiteral("42"))) << "left behind, and harmless";
    EXPECT_EQ(world.auth.session().nextStep, QStringLiteral("entry_home"));
    EXPECT_EQ(puts(), 1);
}

TEST_F(OnboardingViewModelTest, AnAccountSwitchDuringTheUploadWritesNothing)
{
    runTask(vm().initialize());
    // A held reply keeps the request open until release(), which lets the switch happen in the
    // middle of the upload.
    world.auth.server.on("POST", OnboardingWorld::uploadsPath, FakeReply::held());
    // The probe lets the upload run without waiting for it, so the test can act while it is
    // pending.
    TaskProbe<void> upload(vm().uploadAvatar(QByteArray("new-image"), QStringLiteral("n.png"),
                                             QStringLiteral("image/png")));
    // Waits until the server really holds the request. Switching sooner could end the upload
    // before it was sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.auth.server.heldCount() == 1; }, 5000));
    const auto storedBefore = world.storedDraft(QStringLiteral("42"));
    // A copy, because draft() returns a reference to the live state. Taken during the upload, so
    // only changes made by the late answer would show.
    const OnboardingDraft draftBefore = world.draft();

    world.signIn(QStringLiteral("43"));
    world.auth.server.release(
        FakeReply::envelope(json{{"asset_id", "asset-x"}, {"url", "https://cdn.example/x.jpg"}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return upload.done(); }, 5000));
    ASSERT_TRUE(upload.failed());
    EXPECT_EQ(messageOf(upload.error()), QStringLiteral("登录账号已变化，请重新进入完善资料页"));
    EXPECT_EQ(world.draft(), draftBefore);
    EXPECT_EQ(world.storedDraft(QStringLiteral("42")), storedBefore);
    // The late answer must not land under the new account either.
    EXPECT_FALSE(world.storedDraft(QStringLiteral("43")));
}
