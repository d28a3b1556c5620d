// The edits of a group's settings page against its real state on a loopback
// REST service: name, notice and avatar, the viewer's remark, mute and pin
// with their IM-side follow-ups, and the three group switches, above all what
// they report when the service's answer is refused, late, older than what is
// shown, or never comes.

#include "app/services/im/im_notification_preference_synchronizer.h"
#include "app/services/message_sound/im_message_sound_account_sources.h"
#include "app/services/message_sound/im_message_sound_mutes.h"
#include "app/stores/messages/chat_group_conversation_remarks.h"
#include "app/stores/messages/chat_group_overrides.h"
#include "app/stores/messages/conversation_pins.h"
#include "app/viewmodels/chat_group_settings/chat_group_settings_edits.h"
#include "settings_world.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

const QString kDiscoveryPath = QStringLiteral("/api/v1/chat-groups/7/discovery");
const QString kReceiptsPath = QStringLiteral("/api/v1/chat-groups/7/read-receipts");
const QString kUploadPath = QStringLiteral("/api/v1/media/images");
const QString kMyGroupsPath = QStringLiteral("/api/v1/me/chat-groups");
// A request's time limit, and no more: the re-read that follows must not run
// out of time within the same step of the clock.
constexpr auto kPastTimeLimit = 15s;

// The gallery as a script: each pick notes its request and answers the next
// image, nothing, or a file it cannot read.
class ScriptedAvatarPicker final : public ImagePicker
{
public:
    // Noted before the pick can fail, so a cancelled or unreadable pick counts too; an empty list
    // proves that the gallery was not opened.
    QList<ImagePickRequest> requests;
    // Not used up by a pick: the same image comes again until a test sets another or resets it.
    std::optional<PickedImage> next;
    bool unreadable = false;

    // As this is a coroutine, the exception is kept in the task and reaches the caller when it
    // awaits the result, not at the call itself.
    QCoro::Task<std::optional<PickedImage>> pickImage(ImagePickRequest request) override
    {
        requests.append(request);
        if (unreadable)
            throw ImagePickException(QStringLiteral("not an image"));
        co_return next;
    }
    QCoro::Task<QList<PickedImage>> pickImages(ImagePickRequest, int) override { co_return {}; }
};

// `mimeType` describes the prepared bytes, `pickedMimeType` the file the user chose. They differ
// when the picker converts, for example a HEIC file that arrives as JPEG bytes.
PickedImage picked(const QString &pickedName, const QString &pickedMimeType,
                   const QString &mimeType)
{
    PickedImage image;
    image.bytes = QByteArray("prepared-image-bytes");
    image.name = pickedName;
    image.mimeType = mimeType;
    image.pickedName = pickedName;
    image.pickedMimeType = pickedMimeType;
    return image;
}

// The fixture pairs the real edits object with a small REST service that keeps versions as the
// page expects. A test scripts a sheet or a question, runs one edit, and compares the requests,
// the shown group and the toasts.
class ChatGroupSettingsEditsTest : public ::testing::Test
{
protected:
    SettingsWorld world;
    std::shared_ptr<ScriptedAvatarPicker> picker = std::make_shared<ScriptedAvatarPicker>();
    std::unique_ptr<ChatGroupSettingsEdits> edits;
    // The sheets the flows opened, as "kind:prefilled text", and what the
    // next one answers.
    QStringList sheets;
    std::optional<QString> sheetAnswer;

    // The overrides are added before a test opens its first page, so that the page is built with
    // the scripted picker and the account's sound directory.
    ChatGroupSettingsEditsTest()
    {
        world.extraOverrides.push_back(
            imagePickerProvider.overrideWithValue(std::static_pointer_cast<ImagePicker>(picker)));
        world.extraOverrides.push_back(
            imMessageSoundDirectoryProvider.overrideWith(makeAccountMessageSoundDirectory));
        serveGroupWrites();
    }

    // May be called several times in a test. References returned earlier are dead after it,
    // because the former edits object is destroyed. Toasts and questions start empty again, but
    // `sheets` and the service's request log go on, which is why tests that open repeatedly
    // compare differences of counts.
    ChatGroupSettingsEdits &open(const char *role)
    {
        // The edits hold a plain pointer to the state, so they go before world.open() sets up the
        // next one.
        edits.reset();
        world.toasts.clear();
        world.questions.clear();
        world.open(role);
        ChatGroupSettingsEditsUi ui;
        ui.editName = [this](QString current) { return sheet(this, "name", current); };
        ui.editNotice = [this](QString current) { return sheet(this, "notice", current); };
        ui.editRemark = [this](QString current) { return sheet(this, "remark", current); };
        edits = std::make_unique<ChatGroupSettingsEdits>(world.state.get(), std::move(ui));
        return *edits;
    }
    // A fatal assertion leaves only this helper, not the test that called it; the test goes on
    // with its own checks.
    void run(QCoro::Task<> task)
    {
        runTask(std::move(task));
        ASSERT_TRUE(world.settle());
    }
    // Starts `task`, lets its request reach the service and be held there
    // until the time limit runs out.
    void runTimingOut(QCoro::Task<> task, const QString &path)
    {
        TaskProbe<void> running(std::move(task));
        // The clock may move only once the service holds the request. Advanced earlier, the time
        // would pass before the request's limit had begun to run. The count must be exactly one,
        // so a test that loops releases its held reply at the end of each round.
        ASSERT_TRUE(waitUntil([&] { return world.server.heldCount() == 1; }));
        world.advance(kPastTimeLimit);
        ASSERT_TRUE(waitUntil([&] {
            drainEvents();
            return running.done();
        })) << path.toStdString();
        ASSERT_TRUE(world.settle());
    }

    // Needs a loaded group, since the detail is dereferenced without a check.
    const ChatGroupDetail &shown() { return *world.state->detail(); }
    int detailReads() { return world.server.count("GET", SettingsWorld::kDetailPath); }
    int requests(const QByteArray &method, const QString &path)
    {
        return world.server.count(method, path);
    }
    // Needs at least one such request: last() on an empty list is not allowed. The tests call it
    // after an edit that is expected to have written.
    json lastBody(const QByteArray &method, const QString &path)
    {
        return world.server.requestsTo(method, path).last().jsonBody();
    }
    QByteArray lastIfMatch(const QByteArray &method, const QString &path)
    {
        return world.server.requestsTo(method, path).last().header("if-match").value_or("");
    }

private:
    static QCoro::Task<std::optional<QString>> sheet(ChatGroupSettingsEditsTest *self,
                                                     const char *kind, QString current)
    {
        // The prefilled text is noted with the kind, so a test can see what the user would have
        // found in the sheet, such as "notice:" for a group without a notice.
        self->sheets.append(QString::fromLatin1(kind) + QLatin1Char(':') + current);
        // An answer serves a single sheet. The exchange leaves nullopt behind, so a further sheet
        // without a new answer counts as dismissed, and an old answer cannot slip into the next
        // edit.
        co_return std::exchange(self->sheetAnswer, std::nullopt);
    }

    // The header carries the version in double quotes, so version 5 must arrive as "5" with the
    // quotes included. A request without the header compares as an empty text and is refused as
    // stale.
    bool versionMatches(const RecordedRequest &request) const
    {
        const QString expected =
            QStringLiteral("\"%1\"").arg(world.detail["version"].get<qint64>());
        return QString::fromUtf8(request.header("if-match").value_or(QByteArray())) == expected;
    }
    static FakeReply stale()
    {
        // The service's own code 40904 goes in the body, the HTTP status 409 is the last argument.
        return FakeReply::envelope(nullptr, 40904, QStringLiteral("群资料已被修改，请刷新后重试"),
                                   409);
    }

    // The service as the page expects it: writes against the group version
    // in "If-Match", every change moving it on.
    void serveGroupWrites()
    {
        world.server.on("PATCH", SettingsWorld::kDetailPath, [this](const RecordedRequest &r) {
            if (!versionMatches(r))
                return stale();
            const json body = r.jsonBody();
            // Only the keys present in the body are taken over, so a write of one field leaves the
            // others as they were.
            for (const char *key : {"name", "pinned_notice", "join_policy"}) {
                if (body.contains(key))
                    world.detail[key] = body[key];
            }
            if (body.contains("avatar_asset_id"))
                world.detail["avatar_url"] =
                    "https://img.test/" + body["avatar_asset_id"].get<std::string>();
            // Every accepted PATCH moves the version on, even if it repeats the value; the
            // switches below behave differently.
            world.detail["version"] = world.detail["version"].get<qint64>() + 1;
            return FakeReply::envelope(world.detail);
        });
        const auto serveSwitch = [this](const char *key) {
            return [this, key](const RecordedRequest &r) {
                if (!versionMatches(r))
                    return stale();
                const json body = r.jsonBody();
                // A repeated value keeps the version. With version 6 and receipts already off,
                // switching them off again answers 6 once more, which the read receipt test relies
                // on to get an answer that is not newer.
                if (world.detail[key] != body[key]) {
                    world.detail[key] = body[key];
                    world.detail["version"] = world.detail["version"].get<qint64>() + 1;
                }
                return FakeReply::envelope(world.detail);
            };
        };
        world.server.on("PUT", kDiscoveryPath, serveSwitch("search_by_code_enabled"));
        world.server.on("PUT", kReceiptsPath, serveSwitch("read_receipts_enabled"));
        world.server.on(
            "POST", kUploadPath,
            FakeReply::envelope({{"asset_id", "asset-9"}, {"url", "https://img.test/asset-9"}}));
        // The list is built on each request from the current preference, so a read after a saved
        // mute shows the new value.
        world.server.on("GET", kMyGroupsPath, [this](const RecordedRequest &) {
            const json group = {{"id", SettingsWorld::kGroupId},
                                {"group_status", "active"},
                                {"my_status", "active"},
                                {"provider_group_id", SettingsWorld::kImGroupId.toStdString()},
                                {"mute_notifications", world.preference["mute_notifications"]}};
            return FakeReply::envelope(
                {{"items", json::array({group})}, {"has_more", false}, {"next_cursor", nullptr}});
        });
    }
};

// --- name and notice

TEST_F(ChatGroupSettingsEditsTest, TheNameIsSentOnlyWhenTheSheetConfirmsAnotherNameOfOneToThirty)
{
    ChatGroupSettingsEdits &e = open("owner");
    const std::optional<QString> sendNothing[] = {
        std::nullopt,                  // dismissed
        QStringLiteral("  读书会 "),   // the same name once trimmed
        QStringLiteral("   "),         // nothing left
        QString(31, QLatin1Char('n')), // one too many
    };
    // None of these answers produces a request. The sheet opens all four times nevertheless, as
    // the text is judged only after it was confirmed, and the rejection gives no toast.
    for (const auto &answer : sendNothing) {
        sheetAnswer = answer;
        run(e.editGroupName());
    }
    EXPECT_EQ(requests("PATCH", SettingsWorld::kDetailPath), 0);
    EXPECT_EQ(sheets.size(), 4);
    EXPECT_EQ(sheets.first(), QStringLiteral("name:读书会"));
    EXPECT_TRUE(world.toasts.isEmpty());

    // Blanks at both ends are cut before sending. The write names version 5, the service moves on
    // to 6, and the page shows the answer's version.
    sheetAnswer = QStringLiteral("  读书会·春季 ");
    run(e.editGroupName());

    EXPECT_EQ(lastBody("PATCH", SettingsWorld::kDetailPath), (json{{"name", "读书会·春季"}}));
    EXPECT_EQ(lastIfMatch("PATCH", SettingsWorld::kDetailPath), QByteArray("\"5\""));
    EXPECT_EQ(shown().name, QStringLiteral("读书会·春季"));
    EXPECT_EQ(shown().version, 6);
    // The new name must also be entered in the title overrides, under the local key of group 7,
    // and not only in this page's state.
    EXPECT_EQ(world.container().read(chatGroupTitleOverridesProvider).value(chatGroupLocalKey(7)),
              QStringLiteral("读书会·春季"));
    EXPECT_EQ(world.toasts, QStringList{QStringLiteral("success:群资料已更新")});
}

TEST_F(ChatGroupSettingsEditsTest, TheOwnerRenamesAndManagersPublishTheNotice)
{
    const struct
    {
        const char *role;
        bool renames;
        bool publishes;
    } cases[] = {
        {"owner", true, true},
        {"admin", false, true},
        {"member", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        ChatGroupSettingsEdits &e = open(c.role);
        sheets.clear();
        // The request log runs across the roles, so each round measures only its own increase: 2
        // for the owner, 1 for an administrator, 0 for a member.
        const int patches = requests("PATCH", SettingsWorld::kDetailPath);
        sheetAnswer = QStringLiteral("新名字");
        run(e.editGroupName());
        // Replaces the name answer where no name sheet opened to use it up. Otherwise the
        // administrator's notice sheet would be given the text meant for the name.
        sheetAnswer = QStringLiteral(" 周六下午三点见 ");
        run(e.editGroupNotice());

        QStringList opened;
        if (c.renames)
            opened.append(QStringLiteral("name:读书会"));
        // The prefilled text is empty for each role, although the owner's round published a
        // notice: opening the page starts from the role's fresh detail.
        if (c.publishes)
            opened.append(QStringLiteral("notice:"));
        EXPECT_EQ(sheets, opened);
        EXPECT_EQ(requests("PATCH", SettingsWorld::kDetailPath) - patches, opened.size());
        if (c.publishes) {
            EXPECT_EQ(lastBody("PATCH", SettingsWorld::kDetailPath),
                      (json{{"pinned_notice", "周六下午三点见"}}));
            EXPECT_EQ(shown().pinnedNotice, QStringLiteral("周六下午三点见"));
            EXPECT_EQ(world.toasts.last(), QStringLiteral("success:群公告已发布"));
        }
    }
}

TEST_F(ChatGroupSettingsEditsTest, AStaleNameIsRefusedWithTheServicesMessage)
{
    ChatGroupSettingsEdits &e = open("owner");
    // Another device renamed the group meanwhile.
    world.detail["version"] = 6;
    sheetAnswer = QStringLiteral("新名字");
    // The page still holds version 5, so the write says "5" while the service is at 6 and refuses
    // it. The shown name must not have been changed in advance.
    run(e.editGroupName());

    EXPECT_EQ(shown().name, QStringLiteral("读书会"));
    EXPECT_EQ(world.toasts, QStringList{QStringLiteral("error:群资料已被修改，请刷新后重试")});
    EXPECT_FALSE(world.state->busy());
}

// --- avatar

TEST_F(ChatGroupSettingsEditsTest, TheAvatarTakesJpgPngOrWebpByThePickedFileAndNamesItWhenNeeded)
{
    // The file the user picked decides, not the prepared bytes: HEIC is refused though its bytes
    // are a JPEG. Without a picked type the name's ending counts, in any letter case, as with "
    // Photo.JPG ". A name that is empty or has no ending is replaced by a standard one whose
    // ending follows the type.
    const struct
    {
        PickedImage image;
        std::optional<QString> uploadedAs; // nothing: refused before any upload
        QString uploadType;
    } cases[] = {
        {picked(QStringLiteral("IMG_0001.heic"), QStringLiteral("image/heic"),
                QStringLiteral("image/jpeg")),
         std::nullopt,
         {}},
        // A GIF is refused although its bytes became a JPEG.
        {picked(QStringLiteral("dance.gif"), QStringLiteral("image/gif"),
                QStringLiteral("image/jpeg")),
         std::nullopt,
         {}},
        {picked(QStringLiteral("avatar"), QStringLiteral("image/png"), QStringLiteral("image/png")),
         QStringLiteral("chat-group-avatar.png"), QStringLiteral("image/png")},
        {picked(QStringLiteral(" Photo.JPG "), QString(), QStringLiteral("image/jpeg")),
         QStringLiteral("Photo.JPG"), QStringLiteral("image/jpeg")},
        {picked(QString(), QStringLiteral("image/webp"), QStringLiteral("image/webp")),
         QStringLiteral("chat-group-avatar.webp"), QStringLiteral("image/webp")},
    };
    // One page serves all cases, so the three accepted avatars are written against versions 5, 6
    // and 7 in turn. Each write succeeds only if the page took on the version of the answer
    // before.
    ChatGroupSettingsEdits &e = open("owner");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.image.pickedName.toStdString());
        world.toasts.clear();
        const int uploads = requests("POST", kUploadPath);
        picker->next = c.image;
        run(e.changeGroupAvatar());

        // Has to hold after a refusal as well as after an upload, so it is checked before the two
        // branches part.
        EXPECT_FALSE(e.changingAvatar());
        if (!c.uploadedAs) {
            EXPECT_EQ(requests("POST", kUploadPath), uploads);
            EXPECT_EQ(world.toasts,
                      QStringList{QStringLiteral("error:群头像仅支持 JPG、PNG 或 WebP")});
            continue;
        }
        ASSERT_EQ(requests("POST", kUploadPath), uploads + 1);
        const QByteArray body = world.server.requestsTo("POST", kUploadPath).last().body;
        // The multipart body is searched as raw bytes, for the file name, the type, the usage and
        // the image itself.
        EXPECT_TRUE(body.contains("filename=\"" + c.uploadedAs->toUtf8() + "\""))
            << body.left(600).toStdString();
        EXPECT_TRUE(body.contains("Content-Type: " + c.uploadType.toUtf8()));
        EXPECT_TRUE(body.contains("chat_group_avatar"));
        EXPECT_TRUE(body.contains("prepared-image-bytes"));
        EXPECT_EQ(lastBody("PATCH", SettingsWorld::kDetailPath),
                  (json{{"avatar_asset_id", "asset-9"}}));
        EXPECT_EQ(shown().avatarUrl, QStringLiteral("https://img.test/asset-9"));
        EXPECT_EQ(world.toasts, QStringList{QStringLiteral("success:群头像已更新")});
    }
    // Bounded by its width alone, at JPEG quality 88.
    ASSERT_FALSE(picker->requests.isEmpty());
    EXPECT_EQ(picker->requests.first().maxSize.width(), 1280);
    EXPECT_GE(picker->requests.first().maxSize.height(), 1 << 20);
    EXPECT_EQ(picker->requests.first().quality, 88);
}

TEST_F(ChatGroupSettingsEditsTest, AnUnreadablePickOrNoPickChangesNothing)
{
    ChatGroupSettingsEdits &e = open("owner");
    // An empty pick stands for a gallery closed without a choice: no error is shown for it, unlike
    // for a file that cannot be read.
    picker->next.reset();
    run(e.changeGroupAvatar());
    EXPECT_TRUE(world.toasts.isEmpty());

    picker->unreadable = true;
    run(e.changeGroupAvatar());
    EXPECT_EQ(world.toasts, QStringList{QStringLiteral("error:无法读取所选图片，请检查相册权限")});
    EXPECT_EQ(requests("POST", kUploadPath), 0);
    EXPECT_FALSE(e.changingAvatar());

    // An administrator never gets the gallery.
    ChatGroupSettingsEdits &admin = open("admin");
    run(admin.changeGroupAvatar());
    // The two picks are the owner's, one empty and one unreadable; the administrator's attempt
    // added none.
    EXPECT_EQ(picker->requests.size(), 2);
}

// --- the viewer's remark, mute and pin

TEST_F(ChatGroupSettingsEditsTest, AnyRemarkTheSheetConfirmsIsSavedAnEmptyOneClearsIt)
{
    // Set before the page opens, so that the first load brings the remark into the store.
    world.preference["conversation_remark"] = "书友";
    ChatGroupSettingsEdits &e = open("member");
    const auto remarkInStore = [&] {
        return world.container()
            .read(chatGroupConversationRemarksProvider)
            .remarks.value(SettingsWorld::kImGroupId);
    };
    ASSERT_EQ(remarkInStore(), QStringLiteral("书友"));

    run(e.editRemark()); // dismissed
    EXPECT_EQ(requests("PUT", SettingsWorld::kPreferencePath), 0);

    // An empty string in the optional is a confirmed empty remark, which is written. The nullopt
    // of the step before was a dismissed sheet, which writes nothing.
    sheetAnswer = QString();
    run(e.editRemark());

    EXPECT_EQ(sheets, (QStringList{QStringLiteral("remark:书友"), QStringLiteral("remark:书友")}));
    EXPECT_EQ(lastBody("PUT", SettingsWorld::kPreferencePath), (json{{"conversation_remark", ""}}));
    // Preferences have a version of their own: this write is based on preference version 1, not on
    // the group's version 5.
    EXPECT_EQ(lastIfMatch("PUT", SettingsWorld::kPreferencePath), QByteArray("\"1\""));
    EXPECT_TRUE(remarkInStore().isEmpty());
    EXPECT_EQ(world.state->preference()->version, 2);
    EXPECT_TRUE(world.toasts.isEmpty()) << "preference writes say nothing when they work";
}

TEST_F(ChatGroupSettingsEditsTest, MutingRereadsTheAlertMuteAndHandsTheGroupToTheSynchroniser)
{
    ChatGroupSettingsEdits &e = open("member");
    // The subscription keeps the group's alert mute in use for the whole test, so that a change
    // makes it read again.
    ProviderSubscription keep = world.container().listen(
        imMessageSoundGroupMutedProvider(SettingsWorld::kImGroupId), [](const auto &...) {});
    // The first read must have arrived before the mute is changed; only then does a count of 2
    // mean that it was read again.
    ASSERT_TRUE(waitUntil([&] { return requests("GET", kMyGroupsPath) == 1; }));

    run(e.setMuted(true));

    EXPECT_EQ(lastBody("PUT", SettingsWorld::kPreferencePath),
              (json{{"mute_notifications", true}}));
    EXPECT_TRUE(world.state->preference()->muteNotifications);
    ASSERT_TRUE(waitUntil([&] { return requests("GET", kMyGroupsPath) == 2; }))
        << "the alert sound's mute is read again";
    EXPECT_EQ(world.sync->calls, QStringList{QStringLiteral("group @TGS#g1")});

    // The notification retry button hands it over again.
    world.sync->failNotifications = true;
    run(e.retryGroupNotificationSync());
    EXPECT_EQ(world.sync->calls.size(), 2);
    EXPECT_EQ(world.toasts,
              QStringList{QStringLiteral("info:已保存，提醒设置待同步，联网后会自动重试")});
}

TEST_F(ChatGroupSettingsEditsTest, APinSavedWhileTheImSideIsOfflineSaysSoAndTheRetryCarriesIt)
{
    ChatGroupSettingsEdits &e = open("member");
    // Only the IM side fails. The preference is saved first, so the pin stays in force and the
    // toast says saved but not yet synchronised, instead of reporting an error.
    world.sync->failPins = true;

    run(e.setPinned(true));

    EXPECT_EQ(lastBody("PUT", SettingsWorld::kPreferencePath), (json{{"pinned", true}}));
    // The store keeps the pin together with the preference version that the save produced, here 1
    // moved on to 2.
    EXPECT_EQ(
        world.container().read(conversationPinsProvider).value(QStringLiteral("group:@TGS#g1")),
        (ConversationPin{true, 2}));
    EXPECT_EQ(world.toasts,
              QStringList{QStringLiteral("info:已保存，置顶设置待同步，联网后会自动重试")});

    // The synchroniser keeps it pending: the page shows the retry button.
    auto &pending = world.container().read(imNotificationPreferencePendingProvider.notifier());
    EXPECT_FALSE(e.pinSyncPending());
    // The pending entries are keyed by kind and conversation. A "pin:" entry must light only the
    // pin's retry button, hence the opposite expectations for the two flags.
    pending.setState({QStringLiteral("pin:group:@TGS#g1")});
    EXPECT_TRUE(e.pinSyncPending());
    EXPECT_FALSE(e.notificationSyncPending());

    world.sync->failPins = false;
    run(e.retryPinSync());
    // Both calls name version 2: the retry hands over the pin already saved and makes no newer
    // one.
    EXPECT_EQ(world.sync->calls, (QStringList{QStringLiteral("pin group:@TGS#g1 on v2"),
                                              QStringLiteral("pin group:@TGS#g1 on v2")}));
    // Still the toast of the failed attempt; a retry that works adds none.
    EXPECT_EQ(world.toasts.size(), 1);
}

TEST_F(ChatGroupSettingsEditsTest, AStalePreferenceIsRefusedAndNothingReachesTheImSide)
{
    ChatGroupSettingsEdits &e = open("member");
    world.preference["version"] = 3; // saved on another device

    // The page loaded version 1 and the service is at 3, so the save is refused. The IM side is
    // told only after a successful save, which keeps it from getting ahead of the service.
    run(e.setPinned(true));

    EXPECT_FALSE(world.state->preference()->pinned);
    EXPECT_TRUE(world.sync->calls.isEmpty());
    EXPECT_EQ(world.toasts,
              QStringList{QStringLiteral("error:会话设置已在其他设备修改，请刷新后重试")});
}

// --- found by group number

TEST_F(ChatGroupSettingsEditsTest, SwitchingDiscoveryOnAsksByTheJoinPolicyAndOffAsksNothing)
{
    // The question's text follows the join policy, as each policy means something different for a
    // stranger who finds the group. The switch starts at the opposite of `enable`, so every case
    // is a real change.
    const struct
    {
        bool enable;
        const char *policy;
        std::optional<QString> question;
    } cases[] = {
        {false, "open", std::nullopt},
        {true, "open",
         QStringLiteral(
             "开启后，其他用户可以通过完整群号找到本群，并在符合入群条件时直接加入，无需审核"
             "。")},
        {true, "approval",
         QStringLiteral("开启后，其他用户可以通过完整群号找到本群，入群仍需审核。")},
        {true, "invite_only",
         QStringLiteral(
             "开启后，其他用户可以通过完整群号找到本群。是否可以加入以社群详情中的当前规则"
             "为准。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.policy);
        world.detail = SettingsWorld::detailAs(
            "owner", {{"join_policy", c.policy}, {"search_by_code_enabled", !c.enable}});
        ChatGroupSettingsEdits &e = open("owner");
        // Opening puts the role's default detail back, so the case's policy and switch are set a
        // second time and brought to the page by the reload.
        world.detail = SettingsWorld::detailAs(
            "owner", {{"join_policy", c.policy}, {"search_by_code_enabled", !c.enable}});
        world.runReload();
        world.questions.clear();
        const int puts = requests("PUT", kDiscoveryPath);

        // Declined first, where there is a question.
        if (c.question) {
            world.answers = {false};
            run(e.setGroupDiscovery(c.enable));
            EXPECT_EQ(requests("PUT", kDiscoveryPath), puts);
            EXPECT_FALSE(world.state->busy());
        }
        // Scripted for the switching off as well, where nothing is asked and the answer stays
        // unused; the next case overwrites it.
        world.answers = {true};
        run(e.setGroupDiscovery(c.enable));

        if (c.question) {
            // One question from the declined try and one from the accepted one. Both tries
            // together made a single request.
            ASSERT_EQ(world.questions.size(), 2);
            EXPECT_EQ(world.questions.last().title, QStringLiteral("允许通过群号找到本群？"));
            EXPECT_EQ(world.questions.last().text, *c.question);
            EXPECT_EQ(world.questions.last().confirmText, QStringLiteral("开启"));
        } else {
            EXPECT_TRUE(world.questions.isEmpty());
        }
        EXPECT_EQ(requests("PUT", kDiscoveryPath), puts + 1);
        EXPECT_EQ(lastBody("PUT", kDiscoveryPath), (json{{"search_by_code_enabled", c.enable}}));
        EXPECT_EQ(shown().searchByCodeEnabled, c.enable);
        EXPECT_EQ(world.toasts.last(),
                  c.enable ? QStringLiteral("success:已允许通过群号找到本群")
                           : QStringLiteral("success:已关闭群号查找，已有成员和邀请不受影响"));
    }
}

TEST_F(ChatGroupSettingsEditsTest, ADiscoveryWriteThatTimesOutReportsWhatTheServiceHolds)
{
    // The page starts from version 5 in each case, and the re-read is judged against it: 6 and 5
    // are new enough to report, 4 is not. A lost write gives a success toast too, because the
    // toast states what the service holds and not whether the wish was met.
    const struct
    {
        const char *name;
        bool held;
        int version;
        QString toast;
    } cases[] = {
        {"the write landed", true, 6, QStringLiteral("success:已确认：群号查找已开启")},
        {"the write was lost", false, 5, QStringLiteral("success:已确认：群号查找已关闭")},
        // A read older than the write's basis proves nothing.
        {"an older read", true, 4, QStringLiteral("info:暂时无法确认保存结果，请刷新查看")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChatGroupSettingsEdits &e = open("owner");
        // The reply is held back, so the service's detail can be changed below as if the write had
        // landed or been lost while the page hears nothing.
        world.server.enqueue("PUT", kDiscoveryPath, FakeReply::held());
        world.answers = {true};
        // What the service holds by the time the page reads again.
        world.detail["search_by_code_enabled"] = c.held;
        world.detail["version"] = c.version;
        const int reads = detailReads();
        const int puts = requests("PUT", kDiscoveryPath);

        runTimingOut(e.setGroupDiscovery(true), kDiscoveryPath);

        EXPECT_EQ(detailReads(), reads + 1);
        EXPECT_EQ(world.toasts, QStringList{c.toast});
        // The shown version never goes back: for the older read, max(5, 4) stays 5, and its
        // switched-on value is not taken over either.
        EXPECT_EQ(shown().version, std::max(5, c.version));
        EXPECT_EQ(shown().searchByCodeEnabled, c.version >= 5 && c.held);
        EXPECT_EQ(requests("PUT", kDiscoveryPath), puts + 1) << "never sent again by itself";
        // Frees the held request, so that the next round can again wait for exactly one.
        world.server.release(FakeReply::envelope(nullptr));
    }
}

TEST_F(ChatGroupSettingsEditsTest, ADiscoveryAnswerOlderThanTheShownGroupConfirmsButNeverReplacesIt)
{
    ChatGroupSettingsEdits &e = open("owner");
    // The page already shows version 5; the answer is based on an older read.
    json older =
        SettingsWorld::detailAs("owner", {{"version", 4}, {"search_by_code_enabled", true}});
    world.server.enqueue("PUT", kDiscoveryPath, FakeReply::envelope(older));
    world.answers = {true};
    const int reads = detailReads();

    run(e.setGroupDiscovery(true));

    // Two separate checks are at work. The value in the answer matches the wish and gives the
    // success toast; its version 4 is below the shown 5, so the page's group stays as it is,
    // switch included.
    EXPECT_EQ(shown().version, 5);
    EXPECT_FALSE(shown().searchByCodeEnabled);
    EXPECT_EQ(world.toasts, QStringList{QStringLiteral("success:已允许通过群号找到本群")});
    EXPECT_EQ(detailReads(), reads) << "a matching answer needs no re-read";
}

TEST_F(ChatGroupSettingsEditsTest, ADiscoveryAnswerThatDoesNotMatchIsCheckedByReadingTheGroup)
{
    // Two ways of not matching: the answer belongs to group 8, or it is for the right group and
    // newer but carries the opposite value. Neither may be shown as the result.
    const json answers[] = {
        SettingsWorld::detailAs("owner", {{"id", 8}, {"search_by_code_enabled", true}}),
        SettingsWorld::detailAs("owner", {{"version", 6}, {"search_by_code_enabled", false}}),
    };
    for (const json &answer : answers) {
        SCOPED_TRACE(answer.dump());
        ChatGroupSettingsEdits &e = open("owner");
        world.server.enqueue("PUT", kDiscoveryPath, FakeReply::envelope(answer));
        // What the re-read will find, and what the toast must follow: version 6 with the switch
        // on, whatever the answer had said.
        world.detail["version"] = 6;
        world.detail["search_by_code_enabled"] = true;
        world.answers = {true};
        const int reads = detailReads();

        run(e.setGroupDiscovery(true));

        EXPECT_EQ(detailReads(), reads + 1);
        EXPECT_EQ(world.toasts, QStringList{QStringLiteral("success:已确认：群号查找已开启")});
        EXPECT_TRUE(shown().searchByCodeEnabled);
        world.detail = SettingsWorld::detailAs("owner");
    }
}

TEST_F(ChatGroupSettingsEditsTest,
       ARefusedDiscoveryWriteShowsTheMessageAndReloadsOnConflictOrRights)
{
    // The service's own text is shown in every case. Only a conflict or a loss of rights suggests
    // that the shown group is out of date, so only these two reload; a rejected parameter does
    // not.
    const struct
    {
        FakeReply reply;
        QString toast;
        bool reloads;
    } cases[] = {
        {FakeReply::envelope(nullptr, 40904, QStringLiteral("群资料已在其他设备修改"), 409),
         QStringLiteral("error:群资料已在其他设备修改"), true},
        {FakeReply::envelope(nullptr, 40301, QStringLiteral("仅群主或管理员可以操作"), 403),
         QStringLiteral("error:仅群主或管理员可以操作"), true},
        {FakeReply::envelope(nullptr, 40001, QStringLiteral("参数无效"), 400),
         QStringLiteral("error:参数无效"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.toast.toStdString());
        ChatGroupSettingsEdits &e = open("owner");
        world.server.enqueue("PUT", kDiscoveryPath, c.reply);
        const int reads = detailReads();

        // Switching off needs no scripted answer. It is sent even though the group's switch is
        // already off, unlike the join approval, which sends nothing without a change.
        run(e.setGroupDiscovery(false));

        EXPECT_EQ(world.toasts, QStringList{c.toast});
        EXPECT_EQ(detailReads(), reads + (c.reloads ? 1 : 0));
        EXPECT_FALSE(shown().searchByCodeEnabled);
    }
}

// --- join approval

TEST_F(ChatGroupSettingsEditsTest, ApprovalSendsOnlyAChangeAndReportsItUnlessTheShownGroupIsNewer)
{
    ChatGroupSettingsEdits &e = open("owner");
    run(e.setGroupApproval(false)); // already "open"
    EXPECT_EQ(requests("PATCH", SettingsWorld::kDetailPath), 0);

    // Approval asks no question. The standing handler accepts the write and moves the group from
    // version 5 to 6, the basis for the answers queued below.
    run(e.setGroupApproval(true));
    EXPECT_EQ(lastBody("PATCH", SettingsWorld::kDetailPath), (json{{"join_policy", "approval"}}));
    EXPECT_EQ(shown().joinPolicy, QStringLiteral("approval"));
    EXPECT_EQ(world.toasts, QStringList{QStringLiteral("success:已开启群审核")});

    // An answer older than what is shown is kept quiet.
    world.toasts.clear();
    // The queued reply is used in place of the standing handler, so the service's own group stays
    // at version 6 with approval. The answer has the policy asked for, but its 5 is below the
    // shown 6, so it is neither taken over nor reported.
    world.server.enqueue("PATCH", SettingsWorld::kDetailPath,
                         FakeReply::envelope(SettingsWorld::detailAs("owner", {{"version", 5}})));
    run(e.setGroupApproval(false));
    EXPECT_EQ(shown().joinPolicy, QStringLiteral("approval"));
    EXPECT_EQ(shown().version, 6);
    EXPECT_TRUE(world.toasts.isEmpty());

    // An answer with another policy is a failed save.
    world.server.enqueue("PATCH", SettingsWorld::kDetailPath,
                         FakeReply::envelope(SettingsWorld::detailAs(
                             "owner", {{"version", 7}, {"join_policy", "approval"}})));
    run(e.setGroupApproval(false));
    EXPECT_EQ(world.toasts, QStringList{QStringLiteral("error:群审核设置保存失败，请稍后重试")});

    // Answered by the standing handler, which accepts only version 6. Its success shows that the
    // page did not take on version 7 from the mismatching answer before.
    run(e.setGroupApproval(false));
    EXPECT_EQ(world.toasts.last(), QStringLiteral("success:已关闭群审核，已有申请仍需处理"));
}

TEST_F(ChatGroupSettingsEditsTest, ApprovalThatTimesOutReportsWhatTheServiceHolds)
{
    // A landed write shows as version 6 with approval, a lost one as the unchanged version 5. A
    // read equal to the write's basis is still good enough to report, so both rounds end in a
    // confirmation.
    for (const bool landed : {true, false}) {
        SCOPED_TRACE(landed);
        ChatGroupSettingsEdits &e = open("owner");
        world.server.enqueue("PATCH", SettingsWorld::kDetailPath, FakeReply::held());
        world.detail["join_policy"] = landed ? "approval" : "open";
        world.detail["version"] = landed ? 6 : 5;
        const int reads = detailReads();

        runTimingOut(e.setGroupApproval(true), SettingsWorld::kDetailPath);

        EXPECT_EQ(detailReads(), reads + 1);
        EXPECT_EQ(world.toasts,
                  QStringList{landed ? QStringLiteral("success:已确认：群审核已开启")
                                     : QStringLiteral("success:已确认：群审核已关闭")});
        EXPECT_EQ(shown().joinPolicy, landed ? QStringLiteral("approval") : QStringLiteral("open"));
        world.server.release(FakeReply::envelope(nullptr));
        world.detail = SettingsWorld::detailAs("owner");
    }
}

TEST_F(ChatGroupSettingsEditsTest, ARefusedApprovalShowsTheMessageAndReloadsOnConflictOrRights)
{
    // The HTTP status counts beside the service's code: 412 reloads with 40001 in the body, a code
    // that goes without a reload in the discovery test, where it comes with status 400. An empty
    // toast means that only the "error:" prefix is checked.
    const struct
    {
        FakeReply reply;
        QString toast;
        bool reloads;
    } cases[] = {
        {FakeReply::envelope(nullptr, 40904, QStringLiteral("群资料已被修改，请刷新后重试"), 409),
         QStringLiteral("error:群资料已被修改，请刷新后重试"), true},
        {FakeReply::envelope(nullptr, 40001, QStringLiteral("版本不符"), 412),
         QStringLiteral("error:版本不符"), true},
        {FakeReply::envelope(nullptr, 40301, QStringLiteral("仅群主或管理员可以操作"), 403),
         QStringLiteral("error:仅群主或管理员可以操作"), true},
        // An answer did come: the service failed, nothing to re-read.
        {FakeReply::raw(503), QString(), false},
    };
    for (const auto &c : cases) {
        ChatGroupSettingsEdits &e = open("owner");
        world.server.enqueue("PATCH", SettingsWorld::kDetailPath, c.reply);
        const int reads = detailReads();

        run(e.setGroupApproval(true));

        ASSERT_EQ(world.toasts.size(), 1);
        if (!c.toast.isEmpty()) {
            EXPECT_EQ(world.toasts.first(), c.toast);
        } else {
            EXPECT_TRUE(world.toasts.first().startsWith(QStringLiteral("error:")));
        }
        // A difference, as the log runs across the cases; each reopening adds reads of its own
        // before `reads` is taken.
        EXPECT_EQ(detailReads(), reads + (c.reloads ? 1 : 0)) << world.toasts.first().toStdString();
        EXPECT_EQ(shown().joinPolicy, QStringLiteral("open"));
    }
}

// --- read receipts

TEST_F(ChatGroupSettingsEditsTest, ReadReceiptsAskThenTakeOnlyAnAnswerOfANewerVersion)
{
    ChatGroupSettingsEdits &e = open("admin");
    world.answers = {false};
    run(e.setGroupReadReceipts(false));
    ASSERT_EQ(world.questions.size(), 1);
    EXPECT_EQ(world.questions.first().title, QStringLiteral("关闭群消息已读回执？"));
    EXPECT_EQ(
        world.questions.first().text,
        QStringLiteral("对全群新消息生效，已有消息的已读状态和成员名单不受影响。旧版本客户端可能"
                       "不支持此设置。"));
    EXPECT_EQ(world.questions.first().confirmText, QStringLiteral("确定"));
    EXPECT_EQ(requests("PUT", kReceiptsPath), 0);

    // The declined try left no trace, so this one still names version 5 and brings the group to 6.
    world.answers = {true};
    run(e.setGroupReadReceipts(false));
    EXPECT_EQ(lastBody("PUT", kReceiptsPath), (json{{"read_receipts_enabled", false}}));
    EXPECT_EQ(lastIfMatch("PUT", kReceiptsPath), QByteArray("\"5\""));
    EXPECT_FALSE(shown().readReceiptsEnabled);
    EXPECT_EQ(world.toasts, QStringList{QStringLiteral("success:已关闭，仅对新消息生效")});

    // The same value again: the service answers the same version.
    world.toasts.clear();
    // The switch is already off, so the service answers with version 6 again. That is not above
    // the shown 6, so the save counts as unconfirmed although the value matches, and the group is
    // read once more.
    world.answers = {true};
    const int reads = detailReads();
    run(e.setGroupReadReceipts(false));
    EXPECT_EQ(world.toasts,
              QStringList{QStringLiteral("info:暂时无法确认保存结果，请查看刷新后的群设置")});
    EXPECT_EQ(detailReads(), reads + 1);
}

TEST_F(ChatGroupSettingsEditsTest, EveryReadReceiptFailureHasItsTextAndReloads)
{
    // Status or code alone is enough: 403 with a general code and 40306 under status 400 both mean
    // lost rights. The "x" proves that the service's text is replaced for rights and conflicts,
    // while another refusal with a text of its own, "群聊已停用", is passed on.
    const struct
    {
        FakeReply reply;
        QString toast;
    } cases[] = {
        {FakeReply::envelope(nullptr, 40001, QStringLiteral("x"), 403),
         QStringLiteral("error:管理权限已变化，请查看刷新后的群设置")},
        {FakeReply::envelope(nullptr, 40306, QStringLiteral("x"), 400),
         QStringLiteral("error:管理权限已变化，请查看刷新后的群设置")},
        {FakeReply::envelope(nullptr, 40904, QStringLiteral("x"), 409),
         QStringLiteral("error:群设置已被其他管理员修改，请确认最新设置后重试")},
        {FakeReply::envelope(nullptr, 40001, QStringLiteral("x"), 412),
         QStringLiteral("error:群设置已被其他管理员修改，请确认最新设置后重试")},
        {FakeReply::envelope(nullptr, 40002, QStringLiteral("群聊已停用"), 400),
         QStringLiteral("error:群聊已停用")},
        {FakeReply::raw(500), QStringLiteral("error:暂时无法确认保存结果，请查看刷新后的群设置")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.toast.toStdString());
        ChatGroupSettingsEdits &e = open("owner");
        world.server.enqueue("PUT", kReceiptsPath, c.reply);
        world.answers = {true};
        const int reads = detailReads();

        run(e.setGroupReadReceipts(false));

        EXPECT_EQ(world.toasts, QStringList{c.toast});
        // Every refusal reloads here, even a plain 400 or 500, where the approval switch leaves
        // the group as read.
        EXPECT_EQ(detailReads(), reads + 1);
        EXPECT_TRUE(shown().readReceiptsEnabled);
    }

    ChatGroupSettingsEdits &e = open("owner");
    world.server.enqueue("PUT", kReceiptsPath, FakeReply::held());
    world.answers = {true};
    const int reads = detailReads();
    runTimingOut(e.setGroupReadReceipts(false), kReceiptsPath);
    // The time-out has its own text, and the re-read that follows adds no second toast with its
    // result, unlike for discovery and approval.
    EXPECT_EQ(world.toasts,
              QStringList{QStringLiteral("error:网络异常，正在核实保存结果，请勿重复提交")});
    EXPECT_EQ(detailReads(), reads + 1);
    world.server.release(FakeReply::envelope(nullptr));
}

TEST_F(ChatGroupSettingsEditsTest, TheSwitchesAreForTheirRolesAndReadReceiptsWaitForAnOpenChange)
{
    ChatGroupSettingsEdits &admin = open("admin");
    // Both questions would be accepted if they were asked, so the missing requests come from the
    // role and not from a declined dialog.
    world.answers = {true, true};
    run(admin.setGroupDiscovery(false));
    run(admin.setGroupApproval(true));
    EXPECT_EQ(requests("PUT", kDiscoveryPath) + requests("PATCH", SettingsWorld::kDetailPath), 0);

    ChatGroupSettingsEdits &member = open("member");
    run(member.setGroupReadReceipts(false));

    ChatGroupSettingsEdits &owner = open("owner");
    // The owner may use this switch, so the unfinished change placed in the state is the only
    // thing in its way.
    world.state->setPendingChange(json{{"id", "c1"}, {"status", "needs_attention"}});
    run(owner.setGroupReadReceipts(false));
    // Covers the owner's attempt alone, as each opening clears the questions; the request count
    // below covers the member's too.
    EXPECT_TRUE(world.questions.isEmpty());
    EXPECT_EQ(requests("PUT", kReceiptsPath), 0);
}

// --- the session

TEST_F(ChatGroupSettingsEditsTest, AnAnswerThatArrivesAfterSignOutWritesAndShowsNothing)
{
    ChatGroupSettingsEdits &e = open("owner");
    world.server.enqueue("PUT", kDiscoveryPath, FakeReply::held());
    // Switching off asks nothing, so the request goes straight out. The test signs out only once
    // the service holds it, which makes the answer arrive in a session that has ended.
    TaskProbe<void> running(e.setGroupDiscovery(false));
    ASSERT_TRUE(waitUntil([&] { return world.server.heldCount() == 1; }));

    world.signOut();
    // Version 6 is newer than the shown 5 and matches the wish, so with a living session it would
    // be taken over and reported.
    world.server.release(FakeReply::envelope(
        SettingsWorld::detailAs("owner", {{"version", 6}, {"search_by_code_enabled", false}})));
    // The flow must still run to its end after the sign-out instead of staying suspended; only
    // then do the checks below mean anything.
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return running.done();
    }));

    EXPECT_EQ(shown().version, 5);
    EXPECT_TRUE(world.toasts.isEmpty());
}

} // namespace
