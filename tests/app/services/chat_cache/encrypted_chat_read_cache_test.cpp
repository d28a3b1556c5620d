/*
 * These tests run the encrypted chat read cache over real files in a temporary folder, with a test
 * engine's secure store for its keys and a virtual clock for its time limits. A test signs in with
 * configure and then bind, waits for the cache to settle, and then drives it through store, apply,
 * read and the deleting calls. Results are checked from the outside as well: entries in the secure
 * store, folders on disk, the change stream, and the counters and failure switches of the scripted
 * files. A second cache built on the same files and secure store stands for a restarted app.
 */
#include "app/api/im/im_session.h"
#include "app/services/chat_cache/chat_cache_digests.h"
#include "app/services/chat_cache/encrypted_chat_read_cache.h"
#include "app/services/chat_cache/native_chat_cache_files.h"
#include "app/services/chat_cache/secure_chat_cache_keys.h"
#include "chat_cache_messages.h"
#include "framework/crypto/base64.h"
#include "scripted_chat_cache_files.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// Goes into the cache through make() and into bindingFor(), so both must use this one value or the
// expected bindings would not match the real ones.
const QString kScope = QStringLiteral("prod:https://api.example.test/api/v1");

// Only the IM user ID varies between tests. It takes part in the binding, so another ID leads to
// another folder and another key entry.
ImSession imSession(const QString &imUserId = QStringLiteral("im_me"))
{
    ImSession session;
    session.sdkAppId = 1400000001;
    session.imUserId = imUserId;
    session.userSig = QStringLiteral("sig");
    session.environment = QStringLiteral("production");
    return session;
}

// Member order matters here: files wraps native, and cache is built by make() from engine and
// files, so both must be declared before it.
class ChatReadCacheTest : public VirtualClockTest
{
protected:
    std::shared_ptr<EncryptedChatReadCache>
    make(ChatReadCacheMode mode = ChatReadCacheMode::Enabled)
    {
        // The clock pointer uses the aliasing constructor with an empty owner, so it refers to the
        // fixture's clock without ever deleting it. Each call builds a fresh key helper and a
        // fresh cache, but engine and files are shared, which lets a second call act as a restart.
        return EncryptedChatReadCache::create(
            mode,
            {files, std::make_shared<SecureChatCacheKeys>(SecureStore(engine.messenger())),
             std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock), engine.logger(), kScope});
    }

    // Recomputes the binding a sign-in should arrive at, first the namespace from scope and
    // account, then the binding from namespace and session.
    static QString bindingFor(const QString &account, const ImSession &session = imSession())
    {
        return chatCacheBinding(chatCacheNamespace(kScope, account), session);
    }

    // The account is configured before the session is bound, and whenSettled() is awaited so that
    // a test sees the outcome of the clean-up and the open. Tests that sign in again pass a higher
    // generation, such as 2 after the default 1.
    void signIn(EncryptedChatReadCache &c, const QString &account = QStringLiteral("42"),
                qint64 generation = 1, const ImSession &session = imSession())
    {
        c.configure(account, generation);
        runTask(c.bind(session));
        runTask(c.whenSettled());
    }

    // Matching on the prefix catches the key, binding, pending clean-up and disabled entries
    // alike, so an empty list means that none of them is left.
    QStringList storedEntries()
    {
        QStringList keys;
        for (const QString &key : engine.secureStore().contents().keys())
            if (key.startsWith(QLatin1String("chat_read_")))
                keys.append(key);
        return keys;
    }

    // The path comes from the native files beneath the scripted wrapper, so this looks at the disk
    // itself, even when a scripted removal has failed.
    bool folderExists(const QString &binding) const
    {
        return QFileInfo::exists(native->bindingDirectory(binding));
    }

    TestEngine engine;
    QTemporaryDir root;
    std::shared_ptr<NativeChatCacheFiles> native =
        std::make_shared<NativeChatCacheFiles>(root.path());
    std::shared_ptr<ScriptedChatCacheFiles> files =
        std::make_shared<ScriptedChatCacheFiles>(native, clock);
    // Built for each test but not signed in, so a test that uses another cache finds no entries or
    // folders made by this one.
    std::shared_ptr<EncryptedChatReadCache> cache = make();
    // The ID must equal the one in the C2C read receipt of the events test, as the team's must
    // equal the one in the group events.
    const ImConversationKey peer = c2cKey(QStringLiteral("im_peer"));
    const ImConversationKey team = groupKey(QStringLiteral("@TGS#team"));
};

TEST_F(ChatReadCacheTest, DisabledItAnswersAtOnceAndLeavesNoTrace)
{
    const auto disabled = make(ChatReadCacheMode::Disabled);
    int announced = 0;
    const StreamSubscription sub =
        disabled->changes().listen([&](const ImConversationKey &) { ++announced; });

    signIn(*disabled);
    // Probes start the calls without running the event loop to completion, and done() is checked
    // with no settle() in between, so a disabled cache has to answer without waiting for anything.
    TaskProbe<void> put(disabled->store({cachedText(peer, "m1", 1000)}));
    TaskProbe<void> event(disabled->apply(ImMessageReceived{cachedText(peer, "m2", 2000)}));
    TaskProbe<void> cleared(disabled->clear(peer));
    TaskProbe<QList<ImMessagePtr>> read(disabled->read(peer));
    TaskProbe<QList<ImGroupReadReceipt>> receipts(disabled->receipts(team));
    EXPECT_TRUE(put.done() && event.done() && cleared.done() && read.done() && receipts.done());
    EXPECT_TRUE(read.value().isEmpty());
    EXPECT_TRUE(receipts.value().isEmpty());
    runTask(disabled->whenSettled());

    EXPECT_FALSE(disabled->isAvailable());
    EXPECT_EQ(announced, 0);
    EXPECT_TRUE(storedEntries().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(root.filePath("chat_read_v1")));
    // The wrapper counts an open before it passes it on, so zero means that not even an attempt
    // was made.
    EXPECT_EQ(files->opens, 0);
}

TEST_F(ChatReadCacheTest, StoresReadsAndAnnouncesEachConversationOnce)
{
    QList<ImConversationKey> announced;
    const StreamSubscription sub =
        cache->changes().listen([&](const ImConversationKey &k) { announced.append(k); });
    signIn(*cache);
    ASSERT_TRUE(cache->isAvailable());
    EXPECT_EQ(cache->binding(), bindingFor("42"));

    runTask(cache->store({cachedText(peer, "m1", 1000), cachedText(team, "g1", 1500),
                          cachedText(peer, "m2", 2000)}));
    // Three messages in one store() give two announcements: peer appears twice but is announced
    // once, in order of first appearance.
    EXPECT_EQ(announced, (QList<ImConversationKey>{peer, team}));
    EXPECT_EQ(idsOf(runTask(cache->read(peer))), (QStringList{"m1", "m2"}));
    // A limit keeps the newest messages: of m1 at 1000 and m2 at 2000, a limit of 1 leaves m2.
    EXPECT_EQ(idsOf(runTask(cache->read(peer, nullptr, 1))), QStringList{"m2"});

    // The key entry is named after the binding and holds Base64 text of 32 bytes, while the
    // binding entry is named after the account's namespace and points to the binding in use.
    const QString key = engine.secureStore().value("chat_read_key_" + bindingFor("42")).value();
    EXPECT_EQ(Base64::decode(key)->size(), 32);
    EXPECT_EQ(engine.secureStore().value("chat_read_binding_" + *cache->accountNamespace()),
              bindingFor("42"));
    EXPECT_EQ(files->opens, 1) << "opened once, then kept";
}

TEST_F(ChatReadCacheTest, APutOfAStaleEpochDoesNothing)
{
    signIn(*cache);
    // Taken under generation 1. The second sign-in moves the cache to another epoch, so this value
    // then stands for work begun before it.
    const quint64 before = cache->epoch();
    signIn(*cache, "42", 2);
    QList<ImConversationKey> announced;
    const StreamSubscription sub =
        cache->changes().listen([&](const ImConversationKey &k) { announced.append(k); });

    // A put with an outdated epoch completes without an error, but it neither stores nor
    // announces. The same call with the current epoch below shows that the epoch alone made the
    // difference.
    runTask(cache->store({cachedText(peer, "m1", 1000)}, before));
    EXPECT_TRUE(announced.isEmpty());
    EXPECT_TRUE(runTask(cache->read(peer)).isEmpty());
    runTask(cache->store({cachedText(peer, "m2", 1000)}, cache->epoch()));
    EXPECT_EQ(announced, QList<ImConversationKey>{peer});
}

TEST_F(ChatReadCacheTest, SigningOutDestroysTheKeyAndTheFolder)
{
    signIn(*cache);
    runTask(cache->store({cachedText(peer, "m1", 1000)}));
    const QString binding = bindingFor("42");
    const QString firstKey = *engine.secureStore().value("chat_read_key_" + binding);
    ASSERT_TRUE(folderExists(binding));

    // configure() returns no task to wait for; the destruction it starts has finished only once
    // whenSettled() completes.
    cache->configure(std::nullopt, -1);
    runTask(cache->whenSettled());
    EXPECT_TRUE(storedEntries().isEmpty());
    EXPECT_FALSE(folderExists(binding));
    EXPECT_FALSE(cache->isAvailable());

    signIn(*cache, "42", 2);
    EXPECT_TRUE(runTask(cache->read(peer)).isEmpty());
    // The same account and session give the same binding, so both keys lived under one entry name.
    // A different value shows that the key was made anew and not kept from before the sign-out.
    EXPECT_NE(*engine.secureStore().value("chat_read_key_" + binding), firstKey);
}

TEST_F(ChatReadCacheTest, ARestartReopensTheSameCache)
{
    signIn(*cache);
    runTask(cache->store({cachedText(peer, "m1", 1000)}));
    // The first cache lets go of its database before a second one opens the same folder.
    runTask(cache->close());
    files->removed.clear(); // the first key's creation swept the (empty) folder

    const auto restarted = make();
    signIn(*restarted);
    EXPECT_EQ(idsOf(runTask(restarted->read(peer))), QStringList{"m1"});
    // The key was found in the secure store, so the folder was opened as it stood. A sweep here
    // would have cost the stored message.
    EXPECT_TRUE(files->removed.isEmpty());
    runTask(restarted->close());
}

TEST_F(ChatReadCacheTest, ANewImIdentityDestroysThePreviousBinding)
{
    signIn(*cache);
    runTask(cache->store({cachedText(peer, "m1", 1000)}));
    const QString old = bindingFor("42");

    // Binds another IM user with no new configure(), so the change of identity alone has to
    // replace the binding and destroy the old folder and key.
    runTask(cache->bind(imSession("im_me_2")));
    runTask(cache->whenSettled());
    const QString next = bindingFor("42", imSession("im_me_2"));
    EXPECT_EQ(cache->binding(), next);
    EXPECT_FALSE(folderExists(old));
    EXPECT_FALSE(engine.secureStore().value("chat_read_key_" + old));
    EXPECT_TRUE(runTask(cache->read(peer)).isEmpty());
    EXPECT_TRUE(folderExists(next));
}

TEST_F(ChatReadCacheTest, AFailureMakesItUnavailableUntilConfiguredAgain)
{
    signIn(*cache);
    runTask(cache->store({cachedText(peer, "m1", 1000)}));
    files->failPuts = true;
    // The database throws, yet store() completes normally. The failure shows only in isAvailable()
    // and in the log.
    runTask(cache->store({cachedText(peer, "m2", 2000)}));
    EXPECT_FALSE(cache->isAvailable());
    EXPECT_TRUE(engine.logMessages("chat.read_cache")
                    .contains(QStringLiteral("operation=storage result=unavailable")));

    files->failPuts = false;
    // m1 was stored and puts work again, but the cache stays shut after a failure; it takes the
    // new configure() of the next sign-in to open it.
    EXPECT_TRUE(runTask(cache->read(peer)).isEmpty()) << "sticky";
    signIn(*cache, "42", 2);
    EXPECT_TRUE(cache->isAvailable());
}

TEST_F(ChatReadCacheTest, AReadThatTakesTooLongReturnsNothingAndGivesUp)
{
    signIn(*cache);
    runTask(cache->store({cachedText(peer, "m1", 1000)}));
    files->hangReads = true;
    // A probe is used because runTask() would wait for a read that cannot finish until the clock
    // is moved.
    TaskProbe<QList<ImMessagePtr>> read(cache->read(peer));
    // Lets the read reach its waits before time moves, so that the limit is counted from the
    // current virtual time.
    settle();
    advance(1999ms);
    EXPECT_FALSE(read.done());
    // 1999 ms plus this last one make 2000 ms, so the limit is pinned to exactly two seconds.
    advance(1ms);
    ASSERT_TRUE(read.done());
    EXPECT_TRUE(read.value().isEmpty());
    EXPECT_FALSE(cache->isAvailable());
    EXPECT_TRUE(engine.logMessages("chat.read_cache")
                    .contains(QStringLiteral("operation=read result=timeout")));
    advance(1h); // the hung read ends; its late answer changes nothing
    runTask(cache->whenSettled());
    EXPECT_FALSE(cache->isAvailable());
}

TEST_F(ChatReadCacheTest, ADestructionCutShortIsFinishedByTheNextConfigure)
{
    signIn(*cache);
    const QString binding = bindingFor("42");
    // Fails one removal, the one made by the sign-out below. The key is gone by then but the
    // folder remains, and the binding is noted as a JSON list so that a later configure can finish
    // the work.
    files->failingRemovals = 1;
    cache->configure(std::nullopt, -1);
    runTask(cache->whenSettled());
    EXPECT_EQ(engine.secureStore().value("chat_read_pending_cleanup"),
              QStringLiteral("[\"%1\"]").arg(binding));
    EXPECT_FALSE(engine.secureStore().value("chat_read_key_" + binding));
    EXPECT_TRUE(folderExists(binding));

    // Still listed: the binding cannot be opened while its clean-up fails.
    files->failingRemovals = 1;
    signIn(*cache, "42", 2);
    EXPECT_FALSE(cache->isAvailable());
    EXPECT_TRUE(folderExists(binding));

    // Both scripted failures are used up, so this configure removes the folder, drops the pending
    // entry and opens the same binding again, now empty.
    signIn(*cache, "42", 3);
    EXPECT_FALSE(engine.secureStore().value("chat_read_pending_cleanup"));
    EXPECT_TRUE(cache->isAvailable());
    EXPECT_TRUE(runTask(cache->read(peer)).isEmpty());
}

TEST_F(ChatReadCacheTest, KeysDecideWhetherABindingOpens)
{
    const QString binding = bindingFor("42");
    // A binding marked disabled is never opened.
    engine.secureStore().seed("chat_read_disabled_" + binding, "1");
    signIn(*cache);
    EXPECT_FALSE(cache->isAvailable());
    EXPECT_EQ(files->opens, 0);

    // A key of the wrong size fails the open (another account: a new
    // configure destroys the previous one's entries).
    const QString other = bindingFor("43");
    // 16 bytes where the cache expects 32. The key is rejected before the files are touched, which
    // is why opens stays at zero.
    engine.secureStore().seed("chat_read_key_" + other, Base64::encode(QByteArray(16, 'k')));
    signIn(*cache, "43", 2);
    EXPECT_FALSE(cache->isAvailable());
    EXPECT_EQ(files->opens, 0);
    EXPECT_FALSE(engine.secureStore().value("chat_read_disabled_" + binding))
        << "removed with the previous account's cache";
}

TEST_F(ChatReadCacheTest, FilesWithoutTheirKeyAreDeletedBeforeANewKey)
{
    signIn(*cache);
    runTask(cache->store({cachedText(peer, "m1", 1000)}));
    runTask(cache->close());
    const QString binding = bindingFor("42");
    // Removes the key behind the cache's back once it is closed, which leaves a folder whose
    // contents can no longer be decrypted.
    runTask(SecureStore(engine.messenger()).remove("chat_read_key_" + binding));
    files->removed.clear();

    const auto restarted = make();
    signIn(*restarted);
    // Exactly one removal, of this binding. The list was cleared above because the first sign-in
    // had already recorded a sweep of its own.
    EXPECT_EQ(files->removed, QStringList{binding});
    EXPECT_TRUE(restarted->isAvailable());
    EXPECT_TRUE(runTask(restarted->read(peer)).isEmpty());
    EXPECT_TRUE(engine.secureStore().value("chat_read_key_" + binding));
    runTask(restarted->close());
}

TEST_F(ChatReadCacheTest, EventsReachTheStorage)
{
    signIn(*cache);
    QList<ImConversationKey> announced;
    const StreamSubscription sub =
        cache->changes().listen([&](const ImConversationKey &k) { announced.append(k); });

    // Sent at 1000, so the receipt below, which reaches up to 1200, covers it and marks it as read
    // by the peer.
    runTask(cache->apply(ImMessageReceived{ownText(peer, "own", 1000)}));
    runTask(cache->apply(ImMessageReceived{cachedText(peer, "theirs", 1500)}));
    runTask(cache->apply(ImMessageReceived{cachedText(team, "g1", 1000)}));
    runTask(
        cache->apply(ImC2cReadReceipt{"im_peer", QDateTime::fromMSecsSinceEpoch(1200, Qt::UTC)}));
    runTask(cache->apply(ImMessageRecalled{"theirs", peer, std::nullopt}));
    runTask(cache->apply(ImGroupReadReceipt{"@TGS#team", "g1", 2, 3}));
    EXPECT_EQ(runTask(cache->receipts(team)),
              (QList<ImGroupReadReceipt>{{"@TGS#team", "g1", 2, 3}}));
    // Not about any conversation: it must complete without an announcement, and the messages stay
    // readable.
    runTask(cache->apply(ImSessionKickedOut{}));

    const QList<ImMessagePtr> inPeer = runTask(cache->read(peer));
    ASSERT_EQ(inPeer.size(), 2);
    EXPECT_EQ(inPeer[0]->peerRead, true);
    EXPECT_EQ(inPeer[1]->visibility, ImMessageVisibility::recalled);

    advance(1000ms);
    runTask(cache->apply(ImGroupAccessEnded{"@TGS#team", true}));
    EXPECT_TRUE(runTask(cache->read(team)).isEmpty());
    EXPECT_TRUE(runTask(cache->receipts(team)).isEmpty());
    // Still announced although it stays hidden: ending the group set a barrier in time, and this
    // message is dated before it.
    runTask(cache->apply(ImMessageReceived{cachedText(team, "g2", 1000)}));
    EXPECT_TRUE(runTask(cache->read(team)).isEmpty()) << "before the barrier of the ended group";

    // In order: own, theirs, g1, the C2C receipt, the recall, the group receipt, the ended group
    // and g2. The kick-out adds nothing, which leaves eight.
    EXPECT_EQ(announced,
              (QList<ImConversationKey>{peer, peer, team, peer, peer, team, team, team}));
}

TEST_F(ChatReadCacheTest, LocalDeletionsAndClearsAreAnnounced)
{
    signIn(*cache);
    runTask(cache->store({cachedText(peer, "m1", 1000), cachedText(peer, "m2", 2000),
                          cachedText(peer, "m3", 3000)}));
    QList<ImConversationKey> announced;
    const StreamSubscription sub =
        cache->changes().listen([&](const ImConversationKey &k) { announced.append(k); });

    runTask(cache->deleteMessage(peer, "m3"));
    // Storing a deleted message again does not bring it back, because the deletion is remembered
    // beyond the removal of the message.
    runTask(cache->store({cachedText(peer, "m3", 3000)}));
    // The bound is inclusive: m1, dated exactly 1000, goes, and m2 at 2000 stays.
    runTask(cache->clearBefore(peer, QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC)));
    EXPECT_EQ(idsOf(runTask(cache->read(peer))), QStringList{"m2"});
    runTask(cache->clear(peer));
    EXPECT_TRUE(runTask(cache->read(peer)).isEmpty());
    // One each for the deletion, the repeated store, clearBefore() and clear(). The store counts
    // even though its message stays hidden.
    EXPECT_EQ(announced, (QList<ImConversationKey>{peer, peer, peer, peer}));
}

TEST_F(ChatReadCacheTest, CloseEndsTheChangeStream)
{
    signIn(*cache);
    bool ended = false;
    // The third callback runs when the stream ends, so listeners learn of the close without
    // polling.
    const StreamSubscription sub =
        cache->changes().listen([](const ImConversationKey &) {}, {}, [&] { ended = true; });
    runTask(cache->close());
    EXPECT_TRUE(ended);
    EXPECT_FALSE(cache->isAvailable());
    EXPECT_TRUE(runTask(cache->read(peer)).isEmpty());
}

} // namespace
