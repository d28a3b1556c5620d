/*
 * Drives the chat client, signed in as "me" on an in-process simulated IM service, through recall,
 * local deletion, file and voice downloads, and group read receipts. The fixture tests log in
 * first, then use the service's script to inject messages, force failures or rewrite a reply. They
 * check three things: what the client returned or threw, which events it emitted, and which SDK
 * calls the script recorded. Tasks run to their end through runTask, while injected messages reach
 * the event list once the virtual clock is advanced. Downloads land in a temporary media cache, so
 * names, modes and leftovers can be read from disk.
 */
#include "app/models/im/im_client_exception.h"
#include "app/models/im/im_message_action_errors.h"
#include "app/services/im/sdk/im_media_cache.h"
#include "app/services/im/sdk/tencent_im_chat_client.h"
#include "imsdk/sdk/im_sdk_factory.h"
#include "imsdk/sdk/v2tim_manager.h"
#include "imsdk/sim/im_sim_service.h"
#include "imsdk/sim/sim_script.h"
#include "tests/support/run_task.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kAppId = 1400000001;
// Voice bytes the client accepts as playable. The path test also writes them to a recording
// outside the cache, so that its refusal cannot be put down to bad content.
const QByteArray kAmr = QByteArray("#!AMR\n") + QByteArray(64, '\x3c');
// An MP4 file cut off after its ftyp box: it names a container but cannot play.
const QByteArray kTruncatedM4a = QByteArray("\0\0\0\x14"
                                            "ftypM4A \0\0\0\0M4A "
                                            "\0\0\0\x40"
                                            "moov",
                                            28);

// The SDK client as user "me" on the simulated IM service, with its media
// cache in a temporary directory.
class MessageActionsTest : public ::testing::Test
{
protected:
    // Members are built from top to bottom: the service needs the clock, the SDK needs both, and
    // the client needs the SDK. Keep this order when adding members.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    ImSimService service{*clock, ImSimConfig{kAppId, QByteArray(32, 's')}};
    std::shared_ptr<V2TIMManager> sdk{createInProcessImSdk(service, *clock, QStringLiteral("me"))};
    TencentImChatClient client{sdk, std::make_shared<EmptyImMessagePayloadReader>(),
                               std::make_shared<EmptyImMessagePayloadWriter>(), clock};
    // Removed with everything in it when the fixture is destroyed, so no test finds another test's
    // downloads.
    QTemporaryDir cacheRoot;
    // Events in order of arrival. Tests search it from the back or clear it before the step they
    // watch.
    QList<ImEvent> events;
    // Declared after events because the callback appends to that list, which has to exist before
    // the first event can arrive.
    StreamSubscription eventSub =
        client.events().listen([this](const ImEvent &e) { events.append(e); });
    const ImConversationKey peerChat{ImConversationKind::c2c, QStringLiteral("peer")};

    MessageActionsTest()
    {
        for (const char *user : {"me", "peer"})
            service.registerAccount(QString::fromLatin1(user));
        // Done before any login, so that no download of a test can go to a folder outside
        // cacheRoot.
        client.useMediaCache(ImMediaCache(cacheRoot.path()));
    }

    // Each call issues a new signature for "me" from the simulated service. The hour it is valid
    // for matches expiresAt, which is read from the virtual clock and not from real time.
    ImSession session()
    {
        ImSession s;
        s.sdkAppId = kAppId;
        s.imUserId = QStringLiteral("me");
        s.userSig = service.issueUserSig(QStringLiteral("me"), std::chrono::hours(1));
        s.expiresAt = clock->nowUtc().addSecs(3600);
        s.accountStatus = QStringLiteral("active");
        return s;
    }
    // Can be called again after a logout, as two tests do to act out a new sign-in.
    void login() { runTask(client.initialize(session())); }

    // The message the last injection delivered.
    ImMessagePtr received()
    {
        // An advance of zero lets work that is already due run, so an injected message reaches
        // events before the search below. Without it the search could miss the message or find an
        // older one.
        advanceClock(*clock, 0ms);
        // Newest first, because events may still hold messages of earlier injections.
        for (auto it = events.crbegin(); it != events.crend(); ++it)
            if (const auto *r = std::get_if<ImMessageReceived>(&*it))
                return r->message;
        // Null when no message has arrived, so callers assert the pointer before they use it.
        return nullptr;
    }
    // Runs a task that is expected to fail and returns the text of its client exception. Other
    // exception types are not caught here and fail the test. The marker returned on success equals
    // none of the expected texts, so an unexpected success shows up in the comparison.
    template <typename T> QString failure(QCoro::Task<T> task)
    {
        try {
            runTask(std::move(task));
        } catch (const ImClientException &e) {
            return e.message();
        }
        return QStringLiteral("<no failure>");
    }
    int calls(const char *method)
    {
        return service.script().callCount(QString::fromLatin1(method));
    }
    // Every file under the media cache, relative to it.
    QStringList cachedFiles() const
    {
        // Collects bare file names one level down, in each account's folder. The folder name must
        // match the one the cache uses: with a different name the list would be empty, and the
        // checks that nothing was left behind would prove nothing.
        QStringList out;
        QDir root(cacheRoot.filePath(QStringLiteral("im_media_v1")));
        for (const QString &account : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString &file : QDir(root.filePath(account)).entryList(QDir::Files))
                out.append(file);
        return out;
    }
    static int modeOf(const QString &path)
    {
        // Zeroed first, so a path that cannot be examined gives mode 0 and fails the comparison
        // instead of yielding random bits.
        struct stat info
        {
        };
        ::stat(QFile::encodeName(path).constData(), &info);
        // Keeps the permission bits and drops the file type: a regular file's 0100600 becomes
        // 0600.
        return info.st_mode & 0777;
    }
};

TEST_F(MessageActionsTest, RecallFailuresMapToTheirTexts)
{
    login();
    const ImMessagePtr sent =
        runTask(client.sendTrackedText(peerChat, QStringLiteral("hi"), {}, {}));
    // Codes 10030 and 6012 leave open whether the recall took hold, so they need the exception
    // type that says so. 9999 has no text of its own and shows the fallback, which puts the code
    // into the message.
    const struct
    {
        int code;
        const char *text;
        bool outcomeUnknown;
    } cases[] = {
        {20016, "已超过消息可撤回时间", false},
        {10031, "已超过消息可撤回时间", false},
        {10030, "消息状态已变化，正在确认撤回结果", true},
        {10032, "当前消息不支持撤回", false},
        {6012, "撤回请求超时，正在确认最终结果", true},
        {9999, "撤回消息失败（错误码：9999）", false},
    };
    for (const auto &c : cases) {
        service.script().failNext(QStringLiteral("revokeMessage"), c.code);
        // The flag of the case decides which of the two exception types is right, so a correct
        // text on the wrong type still fails. ADD_FAILURE is reached only if the recall goes
        // through.
        try {
            runTask(client.revokeMessage(sent));
            ADD_FAILURE() << c.code;
        } catch (const ImRecallOutcomeUnknownException &e) {
            EXPECT_TRUE(c.outcomeUnknown) << c.code;
            EXPECT_EQ(e.message(), QString::fromUtf8(c.text));
        } catch (const ImClientException &e) {
            EXPECT_FALSE(c.outcomeUnknown) << c.code;
            EXPECT_EQ(e.message(), QString::fromUtf8(c.text));
        }
    }

    // A copy that differs only in not being the user's own: the same message that could be
    // recalled above is now refused with a text that carries no error code.
    ImMessage received = *sent;
    received.mine = false;
    EXPECT_EQ(failure(client.revokeMessage(makeImMessage(received))),
              QStringLiteral("该消息不可撤回"));
}

TEST_F(MessageActionsTest, ALostRecallReplyLeavesTheOutcomeToTheHistory)
{
    login();
    // Both rounds look the same to the caller, who gets the unknown-outcome exception either way.
    // Only the history loaded afterwards tells whether the service applied the recall.
    for (const bool recalledThere : {true, false}) {
        SCOPED_TRACE(recalledThere);
        const ImMessagePtr sent =
            runTask(client.sendTrackedText(peerChat, QStringLiteral("hi"), {}, {}));
        // Affects the next recall only, so it is set again in each round, just before the call.
        service.leaveNextRecallUnknown(QStringLiteral("me"), recalledThere);
        EXPECT_THROW(runTask(client.revokeMessage(sent)), ImRecallOutcomeUnknownException);
        // What the chat page checks before it says anything.
        const QList<ImMessagePtr> newest = runTask(client.loadMessages(peerChat, 100));
        // Looked up by id, because in the second round the history also holds the first round's
        // message.
        ImMessagePtr listed;
        for (const ImMessagePtr &m : newest) {
            if (m->providerMessageId == sent->providerMessageId)
                listed = m;
        }
        ASSERT_TRUE(listed);
        EXPECT_EQ(listed->visibility == ImMessageVisibility::recalled, recalledThere);
    }
}

TEST_F(MessageActionsTest, ARecallAnnouncesItselfAndALostHandleIsRecoveredFirst)
{
    login();
    const ImMessagePtr sent =
        runTask(client.sendTrackedText(peerChat, QStringLiteral("hi"), {}, {}));
    // A new login forgets every SDK object, as a restart would.
    runTask(client.logout());
    login();
    // Calls and events of the setup are dropped, so what follows is caused by the recall alone.
    service.script().clearCalls();
    events.clear();

    runTask(client.revokeMessage(sent));
    const QStringList methods = service.script().calledMethods();
    // indexOf gives -1 when the method was not called. The assertion stops the test there, before
    // the value is used as an index into the recorded calls.
    const auto history = methods.indexOf(QStringLiteral("getHistoryMessageList"));
    ASSERT_GE(history, 0);
    EXPECT_EQ(service.script().calls()[history].params["count"], 100);
    // The SDK object has to be fetched from the history before it can be revoked. A missing revoke
    // gives -1 and fails here too.
    EXPECT_GT(methods.indexOf(QStringLiteral("revokeMessage")), history);

    // The two newest events are read below by position, the recall and then the sync request, so a
    // shorter list must stop the test first.
    ASSERT_GE(events.size(), 2);
    const auto *recalled = std::get_if<ImMessageRecalled>(&events[events.size() - 2]);
    ASSERT_TRUE(recalled);
    EXPECT_EQ(recalled->providerMessageId, sent->providerMessageId);
    EXPECT_EQ(recalled->conversationKey, peerChat);
    EXPECT_EQ(recalled->sentAt, sent->sentAt);
    EXPECT_TRUE(std::holds_alternative<ImConversationSyncRequested>(events.last()));
}

TEST_F(MessageActionsTest, DeletesOnlyWhatItCanFind)
{
    login();
    const ImMessagePtr sent =
        runTask(client.sendTrackedText(peerChat, QStringLiteral("hi"), {}, {}));
    events.clear();
    runTask(client.deleteMessageLocally(sent));
    EXPECT_TRUE(events.isEmpty()) << "a local deletion is not announced";

    // The original was deleted just above, yet the text is the one for a recalled message and not
    // the not-found text below: visibility is what decides here.
    ImMessage recalled = *sent;
    recalled.visibility = ImMessageVisibility::recalled;
    EXPECT_EQ(failure(client.deleteMessageLocally(makeImMessage(recalled))),
              QStringLiteral("该消息不可删除"));
    // An id the service has never issued, so looking for the message in the chat finds nothing and
    // the user is told to refresh.
    ImMessage unknown = *sent;
    unknown.providerMessageId = QStringLiteral("nowhere");
    EXPECT_EQ(failure(client.deleteMessageLocally(makeImMessage(unknown))),
              QStringLiteral("当前会话未找到该消息，请刷新后重试"));
}

// File names are built from the message id and the name the peer chose, and must come out as one
// path component. In the first case the slash in the id becomes an underscore, and so do the two
// Chinese characters and the space, which gives "___final.pdf". Dots are kept: with its slashes
// replaced, "../../.bashrc" is just the tail of a longer name.
TEST(ImMediaCacheTest, ReducesPeerNamesToASafeBaseName)
{
    const struct
    {
        const char *id;
        const char *name;
        const char *expected;
    } cases[] = {
        {"abc/12", "报告 final.pdf", "im-file-abc_12-___final.pdf"},
        {"m-1", "../../.bashrc", "im-file-m-1-.._.._.bashrc"},
        {"x", "a\nb.txt", "im-file-x-a_b.txt"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ImMediaCache::fileName(QString::fromUtf8(c.id), QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.expected));
    // 504 characters go in and at most 255 may come out, the usual limit for one file name. The
    // cut has to fall before the extension, since the ending is what tells other programs the file
    // type.
    const QString longName =
        ImMediaCache::fileName(QStringLiteral("id"), QString(500, QLatin1Char('a')) + ".pdf");
    EXPECT_LE(longName.size(), 255);
    EXPECT_TRUE(longName.endsWith(QStringLiteral(".pdf")));
}

TEST_F(MessageActionsTest, AFileDownloadsOnceIntoAPrivateCacheAndOnlyWhole)
{
    login();
    const QByteArray bytes("%PDF-1.4 report");
    service.script().injectFile(QStringLiteral("peer"), QStringLiteral("me"), bytes,
                                QStringLiteral("报告 final.pdf"));
    const ImMessagePtr message = received();
    ASSERT_TRUE(message && message->file);

    // A download that breaks off leaves nothing a later call would serve.
    service.script().throwNext(QStringLiteral("downloadMessage"), QStringLiteral("cut"));
    // Here the SDK call throws, and the error reaches the caller instead of turning into a link.
    EXPECT_ANY_THROW(runTask(client.resolveFileOpenSource(message)));
    EXPECT_TRUE(cachedFiles().isEmpty());
    // A failure code, unlike an exception, makes the client fall back to the web address. No local
    // path may be set then, because no complete file exists.
    service.script().failNext(QStringLiteral("downloadMessage"), 6001);
    const ImFileContent fallback = runTask(client.resolveFileOpenSource(message));
    EXPECT_TRUE(fallback.url.value_or(QString()).startsWith(QStringLiteral("https://")));
    EXPECT_FALSE(fallback.localPath);
    EXPECT_TRUE(cachedFiles().isEmpty());

    // The third attempt runs without a scripted fault and is the first to leave a file.
    const ImFileContent opened = runTask(client.resolveFileOpenSource(message));
    ASSERT_TRUE(opened.localPath);
    const QString expectedName =
        ImMediaCache::fileName(message->providerMessageId, QStringLiteral("报告 final.pdf"));
    EXPECT_TRUE(opened.localPath->endsWith(QLatin1Char('/') + expectedName));
    EXPECT_FALSE(opened.url);
    QFile file(*opened.localPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    // Only the owner may read the file or enter its folder, since downloads are private messages.
    EXPECT_EQ(modeOf(*opened.localPath), 0600);
    EXPECT_EQ(modeOf(QFileInfo(*opened.localPath).absolutePath()), 0700);
    EXPECT_EQ(cachedFiles(), QStringList{expectedName});

    // Counted after the two failed attempts and the good one, so only a further download would
    // change it.
    const int downloads = calls("downloadMessage");
    EXPECT_EQ(runTask(client.resolveFileOpenSource(message)).localPath, opened.localPath);
    EXPECT_EQ(calls("downloadMessage"), downloads) << "the cached copy is reused";

    service.script().clearCalls();
    // The path names the file cached above, inside the account's own folder. That is why the
    // content comes back unchanged; the next test covers paths elsewhere.
    ImMessage local = *message;
    local.file->localPath = opened.localPath;
    EXPECT_EQ(runTask(client.resolveFileOpenSource(makeImMessage(local))), *local.file);
    EXPECT_TRUE(service.script().calls().isEmpty()) << "an existing local copy needs no SDK";
}

TEST_F(MessageActionsTest, ALocalPathOutsideTheAccountsFolderIsNeverOpenedOrPlayed)
{
    login();
    QTemporaryDir elsewhere;
    // Creates the file and returns its path. The files have to exist, so that a refusal comes from
    // where they lie and not from their absence.
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    // Files of the user's a hostile service or peer could name: a document, a
    // recording that plays, and another account's download on this device.
    const QString document = write(elsewhere.filePath(QStringLiteral("tax.pdf")), "secret");
    const QString recording = write(elsewhere.filePath(QStringLiteral("memo.amr")), kAmr);
    const QString otherAccount =
        write(*ImMediaCache(cacheRoot.path()).accountDirectory(QStringLiteral("someone")) +
                  QStringLiteral("/im-file-1-tax.pdf"),
              "theirs");
    // This is a folder two levels below the cache root, so the two ".." steps of the climbing path
    // lead back to that root and from there to the document. The path still begins with this
    // folder as text, which means comparing prefixes alone would accept it.
    const QString folder = *ImMediaCache(cacheRoot.path()).accountFolder(QStringLiteral("me"));
    // Out of the account's folder and the cache, back to the document.
    const QString climbing =
        folder + QStringLiteral("/../../") + QDir(cacheRoot.path()).relativeFilePath(document);
    // Sends one raw element from "peer" and returns it as the client mapped it, so a test can put
    // any value into fields a normal sender would fill properly.
    const auto deliver = [this](Json element) {
        SimOutgoingMessage message;
        message.sender = QStringLiteral("peer");
        message.receiver = QStringLiteral("me");
        message.elements = Json::array({std::move(element)});
        service.script().inject(message);
        return received();
    };
    const QByteArray real("%PDF-1.4 what was sent");

    struct Case
    {
        const char *key;
        QString path;
    };
    const Case files[] = {
        {"url", document},      {"local_url", document}, {"path", document},
        {"path", otherAccount}, {"local_url", climbing}, {"path", QStringLiteral("tax.pdf")},
    };
    for (const Case &c : files) {
        SCOPED_TRACE(std::string(c.key) + " " + c.path.toStdString());
        Json element = simFileElement(service.storeBlob(real, QStringLiteral("a.pdf")),
                                      QStringLiteral("a.pdf"));
        // Removed before the tested key is set: a web address left here would give the file
        // another source, and in the "url" cases the local path takes its place.
        element.erase("url");
        element[c.key] = c.path;
        const ImMessagePtr message = deliver(element);
        ASSERT_TRUE(message && message->file);
        EXPECT_FALSE(message->file->localPath) << "taken as not downloaded yet";

        // Named by the message itself, as a stored copy might: still downloaded.
        ImMessage named = *message;
        named.file->localPath = c.path;
        // Asks twice, once with the message as delivered and once with a copy that claims the path
        // itself, because the client must not rely on the mapper having dropped it.
        for (const ImMessagePtr &asked : {message, makeImMessage(named)}) {
            const ImFileContent opened = runTask(client.resolveFileOpenSource(asked));
            ASSERT_TRUE(opened.localPath);
            EXPECT_TRUE(opened.localPath->startsWith(folder + QLatin1Char('/')));
            QFile file(*opened.localPath);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // The bytes prove the source: the document holds "secret" and the other account's file
            // "theirs", while only the service has this content.
            EXPECT_EQ(file.readAll(), real);
        }
    }

    for (const QString &path : {recording, climbing}) {
        SCOPED_TRACE(path.toStdString());
        Json element = simSoundElement(service.storeBlob(kAmr, QStringLiteral("v.amr")), 2);
        // Both fields that can give a voice its local path carry the bad one, so neither can hide
        // the other.
        element["path"] = path;
        element["local_url"] = path;
        const ImMessagePtr voice = deliver(element);
        ASSERT_TRUE(voice && voice->voice);
        EXPECT_FALSE(voice->voice->localPath);
        ImMessage named = *voice;
        named.voice->localPath = path;
        // The voice is fetched and played from the account's folder, even though the named
        // recording would play as well.
        const ImVoiceContent played =
            runTask(client.resolveVoicePlaybackSource(makeImMessage(named)));
        ASSERT_TRUE(played.localPath);
        EXPECT_TRUE(played.localPath->startsWith(folder + QLatin1Char('/')));
    }
}

TEST_F(MessageActionsTest, AnUnplayableVoiceIsRefusedAndLeavesNoFile)
{
    login();
    service.script().injectVoice(QStringLiteral("peer"), QStringLiteral("me"), kTruncatedM4a, 3);
    const ImMessagePtr broken = received();
    ASSERT_TRUE(broken && broken->voice);
    // The header names a container, so looking at the first bytes is not enough; the voice is
    // refused because it cannot play. The downloaded bytes must go as well, or a later call would
    // find them in the cache.
    EXPECT_THROW(runTask(client.resolveVoicePlaybackSource(broken)), ImVoiceUnavailableException);
    EXPECT_TRUE(cachedFiles().isEmpty());

    service.script().injectVoice(QStringLiteral("peer"), QStringLiteral("me"), kAmr, 2);
    const ImMessagePtr voice = received();
    const ImVoiceContent played = runTask(client.resolveVoicePlaybackSource(voice));
    ASSERT_TRUE(played.localPath);
    EXPECT_TRUE(played.localPath->endsWith(QStringLiteral(".amr")));
    // A voice keeps its web address beside the local path, whereas a file opened from the cache
    // has no url.
    EXPECT_TRUE(played.url.value_or(QString()).startsWith(QStringLiteral("https://")));
    EXPECT_EQ(played.durationSeconds, 2);

    const int downloads = calls("downloadMessage");
    EXPECT_EQ(runTask(client.resolveVoicePlaybackSource(voice)).localPath, played.localPath);
    EXPECT_EQ(calls("downloadMessage"), downloads) << "the probe finds the cached copy";

    // A new sign-in of the same account finds the same copy.
    runTask(client.logout());
    login();
    EXPECT_EQ(runTask(client.resolveVoicePlaybackSource(voice)).localPath, played.localPath);
    EXPECT_EQ(calls("downloadMessage"), downloads);
    // One file after two sign-ins: the broken voice left nothing, and the good one was not stored
    // again.
    EXPECT_EQ(cachedFiles().size(), 1);
}

TEST_F(MessageActionsTest, GroupReceiptsAndReadMembers)
{
    login();
    service.script().clearCalls();
    EXPECT_TRUE(runTask(client.loadGroupReadReceipts({})).isEmpty());
    runTask(client.reportGroupReadReceipts({}));
    EXPECT_TRUE(service.script().calls().isEmpty()) << "empty lists ask nothing";

    // The group has two members, its creator "peer" and "me", so the only possible reader of a
    // message from "me" is "peer".
    service.script().createGroup(QStringLiteral("peer"), QStringLiteral("g1"),
                                 {QStringLiteral("me")});
    const ImConversationKey group{ImConversationKind::group, QStringLiteral("g1")};
    const ImMessagePtr sent = runTask(client.sendTrackedText(group, QStringLiteral("hi"), {}, {}));
    ASSERT_TRUE(sent->needsReadReceipt);

    // A reply that says there is more but gives no position to go on from. The client must report
    // a failed load, since asking again with 0 would start over.
    service.script().overrideNext(QStringLiteral("getGroupMessageReadMemberList"), [](Json &data) {
        data["is_finished"] = false;
        data["next_seq"] = 0;
    });
    EXPECT_EQ(failure(client.loadGroupReadMembers(sent, QString(), true)),
              QStringLiteral("群消息成员名单加载失败"));

    // The false asks for members who have not read the message. Nobody has, so "peer" is listed
    // and the sender is not.
    const ImGroupReadMemberPage unread =
        runTask(client.loadGroupReadMembers(sent, QString(), false));
    EXPECT_TRUE(unread.finished);
    ASSERT_EQ(unread.members.size(), 1);
    EXPECT_EQ(unread.members.first().userId, QStringLiteral("peer"));

    // Only the sender may see who has read a message, so the same message is refused once it is
    // not the user's own.
    ImMessage theirs = *sent;
    theirs.mine = false;
    EXPECT_EQ(failure(client.loadGroupReadMembers(makeImMessage(theirs), QString(), true)),
              QStringLiteral("该消息不支持查看群已读成员"));
}

} // namespace
