/*
 * Signs sessions out and checks what the IM step leaves behind: the connection state, the logout
 * calls and the media folders on disk. The registry is overridden so that IM is the only feature
 * taking part, which ties the result's flags to it. The first tests script a fake client; the
 * media tests run the SDK client against a simulated service and work on real files in temporary
 * folders. Each world gets its overrides first, is then connected through controller() and
 * advance(0ms), and only then signs out. Time is virtual, so waits of a minute cost nothing.
 */
#include "app/services/im/im_account_state.h"
#include "app/services/im/sdk/im_media_cache.h"
#include "app/services/session/session_termination_coordinator.h"
#include "app/session/account_state_registry.h"
#include "framework/crypto/sha256.h"
#include "im_test_world.h"
#include "imsdk/sdk/im_sdk_factory.h"
#include "imsdk/sdk/v2tim_manager.h"
#include "imsdk/sim/im_sim_service.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// Replaces the app's full registry with a new one holding only the IM registration, so no other
// feature's clean-up can change the outcome.
std::shared_ptr<AccountStateRegistry> imOnly(Ref &)
{
    auto registry = std::make_shared<AccountStateRegistry>();
    registerImAccountState(*registry);
    return registry;
}

// A world signed in and connected to IM whose sign-out runs the IM step only.
class ImAccountStateTest : public ::testing::Test
{
protected:
    ImTestWorld world;

    void SetUp() override
    {
        world.extra.push_back(accountStateRegistryProvider.overrideWith(imOnly));
        world.controller();
        world.advance(0ms);
        ASSERT_EQ(world.state(), ImConnectionState::connected);
        // Forgets the calls made while connecting, so the log holds only what the sign-out causes.
        world.client->clearCalls();
    }

    QCoro::Task<SessionTerminationResult> signOut()
    {
        return world.container()
            .read(sessionTerminationCoordinatorProvider.notifier())
            .terminate(/*clearImmediately=*/false, /*serverAlreadyConfirmed=*/true);
    }
};

} // namespace

TEST_F(ImAccountStateTest, ASignOutEndsWithTheImLogout)
{
    TaskProbe<SessionTerminationResult> probe(signOut());
    world.advance(0ms);
    ASSERT_TRUE(probe.done() && !probe.failed());
    EXPECT_TRUE(probe.value().imDisconnected);
    EXPECT_TRUE(world.client->methods().contains(QStringLiteral("logout")));
    EXPECT_EQ(world.state(), ImConnectionState::disconnected);
}

TEST(ImSignOut, LogsTheImClientOutOnceWhicheverWayTheSessionEnds)
{
    // The session ends with the stored one (the user's own sign-out) or at
    // once (a refused refresh); either way it reaches the connection twice:
    // as a session change and as the sign-out's own disconnect.
    for (const bool clearImmediately : {false, true}) {
        SCOPED_TRACE(clearImmediately ? "cleared at once" : "cleared with the stored session");
        // A sign-out uses up the session, so each way of ending needs a world of its own.
        ImTestWorld world;
        world.extra.push_back(accountStateRegistryProvider.overrideWith(imOnly));
        world.controller();
        world.advance(0ms);
        ASSERT_EQ(world.state(), ImConnectionState::connected);

        TaskProbe<SessionTerminationResult> probe(
            world.container()
                .read(sessionTerminationCoordinatorProvider.notifier())
                .terminate(clearImmediately, /*serverAlreadyConfirmed=*/true));
        // A full minute, not 0ms, so that a second logout started later would be counted too.
        world.advance(1min);
        ASSERT_TRUE(probe.done() && !probe.failed());
        EXPECT_TRUE(probe.value().imDisconnected);
        EXPECT_EQ(world.client->count(QStringLiteral("logout")), 1);
        EXPECT_EQ(world.state(), ImConnectionState::disconnected);
    }
}

// A logout that hangs must not trap the user in the session. The sign-out is still waiting at 0ms
// and has ended by 60 s, with imDisconnected false but the session gone. The 60 s are an upper
// bound, not the exact limit.
TEST_F(ImAccountStateTest, ALogoutThatNeverEndsIsReportedAndDoesNotHoldTheSignOut)
{
    world.client->hangNext(QStringLiteral("logout"));
    TaskProbe<SessionTerminationResult> probe(signOut());
    world.advance(0ms);
    EXPECT_FALSE(probe.done());
    world.advance(60s);
    ASSERT_TRUE(probe.done() && !probe.failed());
    EXPECT_FALSE(probe.value().imDisconnected);
    EXPECT_FALSE(world.store().state().isAuthenticated());
    world.client->releaseHung(); // the abandoned logout ends late, touching nothing
    world.advance(0ms);
}

namespace {

// The simulated service and the session must use the same id, so both take it from here.
constexpr qint64 kAppId = 1400000001;

// A world signed in as "42" and logged in to the simulated IM service as
// "u42" through the real SDK client, its IM media under a temporary folder.
class ImMediaSignOutTest : public ::testing::Test
{
protected:
    // The order of these members matters. The service refers to the clock, and the SDK held by the
    // world refers to both, so the world has to be declared after them to be destroyed first.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    ImSimService service{*clock, ImSimConfig{kAppId, QByteArray(32, 'k')}};
    ImTestWorld world{clock};
    QTemporaryDir base;
    QTemporaryDir outside;

    ImMediaSignOutTest()
    {
        service.registerAccount(QStringLiteral("u42"));
        world.sdk = std::shared_ptr<V2TIMManager>(createInProcessImSdk(service, *clock));
        // Runs when a session is asked for, not here, so the signature and the expiry both count
        // from the clock's time at that moment. The two agree: 12 * 3600 s are the 12 hours of the
        // signature.
        world.sessions->make = [this] {
            ImSession session;
            session.sdkAppId = kAppId;
            session.imUserId = QStringLiteral("u42");
            session.userSig = service.issueUserSig(QStringLiteral("u42"), std::chrono::hours(12));
            session.expiresAt = clock->nowUtc().addSecs(12 * 3600);
            session.accountStatus = QStringLiteral("active");
            return session;
        };
        world.extra.push_back(accountStateRegistryProvider.overrideWith(imOnly));
        // Points the app's cache at the temporary folder; the helpers below open caches on the
        // same path to find the same directories.
        world.extra.push_back(imMediaCacheProvider.overrideWithValue(ImMediaCache(base.path())));
    }

    // The body runs before any member is destroyed, so the client is disposed of while its SDK,
    // the service and the clock still exist.
    ~ImMediaSignOutTest() override
    {
        runTask(world.container().read(imChatClientProvider)->dispose());
    }

    // Called by the tests after they have put their files in place, so that those are older than
    // this run's connection.
    void connect()
    {
        world.controller();
        world.advance(0ms);
        ASSERT_EQ(world.state(), ImConnectionState::connected);
    }

    // A file in the account's media folder as an earlier run left it: made
    // through a cache of its own, which this run's cache knows nothing of.
    QString keptFor(const QString &imUser)
    {
        const std::optional<QString> folder = ImMediaCache(base.path()).accountDirectory(imUser);
        EXPECT_TRUE(folder);
        const QString path = *folder + QStringLiteral("/im-file-1-a.pdf");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("pdf");
        return path;
    }

    // outgoingDirectory() takes no user: pictures waiting to be sent share one folder, and the
    // sign-out is expected to remove it whole.
    QString picturePending()
    {
        const QString folder = ImMediaCache(base.path()).outgoingDirectory();
        EXPECT_TRUE(ImMediaCache::makePrivateDirectory(folder));
        const QString path = folder + QStringLiteral("/picked.png");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png");
        return path;
    }

    QString preciousOutside()
    {
        const QString path = outside.filePath(QStringLiteral("precious.txt"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
        return path;
    }

    // Virtual time stands still; the file work on the thread pool is waited
    // for, not slept on.
    SessionTerminationResult signOut()
    {
        TaskProbe<SessionTerminationResult> probe(
            world.container()
                .read(sessionTerminationCoordinatorProvider.notifier())
                .terminate(/*clearImmediately=*/false, /*serverAlreadyConfirmed=*/true));
        // Each round lets the file work finish and then lets the coroutines waiting for it go on,
        // which may start more work. Twenty rounds bound the loop, so a sign-out that hangs fails
        // the check below instead of blocking.
        for (int round = 0; round < 20 && !probe.done(); ++round) {
            QThreadPool::globalInstance()->waitForDone();
            world.advance(0ms);
        }
        EXPECT_TRUE(probe.done());
        return probe.value();
    }
};

} // namespace

TEST_F(ImMediaSignOutTest, TheAccountsMediaAndThePicturesWaitingGoAnotherAccountsStay)
{
    const QString mine = keptFor(QStringLiteral("u42"));
    const QString theirs = keptFor(QStringLiteral("u7"));
    const QString picture = picturePending();
    connect();

    const SessionTerminationResult result = signOut();
    EXPECT_TRUE(result.cachesCleared);
    EXPECT_TRUE(result.imDisconnected);
    // Looks at the parent folders: the directories themselves must go, not just the files in them.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(mine).absolutePath()));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(picture).absolutePath()));
    EXPECT_TRUE(QFileInfo::exists(theirs));
}

TEST_F(ImMediaSignOutTest, LinksInsideAreRemovedNotFollowed)
{
    const QString folder = QFileInfo(keptFor(QStringLiteral("u42"))).absolutePath();
    const QString precious = preciousOutside();
    // One link leads to a folder and one to a file, as a recursive removal treats them
    // differently. Following the folder link would delete precious.txt through it.
    ASSERT_TRUE(QFile::link(outside.path(), folder + QStringLiteral("/folder-link")));
    ASSERT_TRUE(QFile::link(precious, folder + QStringLiteral("/file-link")));
    connect();

    EXPECT_TRUE(signOut().cachesCleared);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo::exists(precious));
}

// Here the account's folder is itself a link. It is neither followed nor removed, and the sign-out
// still counts as having cleared the caches.
TEST_F(ImMediaSignOutTest, ALinkInTheAccountsPlaceIsLeftAlone)
{
    // Another account's file is made first because that creates im_media_v1, without which the
    // link below would have no parent folder.
    keptFor(QStringLiteral("u7"));
    const QString precious = preciousOutside();
    // Builds the path by hand, as the folder is named by the SHA-256 of the IM user id in hex;
    // asking the cache for it could create a real folder there.
    const QString place =
        base.filePath(QStringLiteral("im_media_v1/") + Sha256::hex(QByteArrayLiteral("u42")));
    ASSERT_TRUE(QFile::link(outside.path(), place));
    connect();

    EXPECT_TRUE(signOut().cachesCleared);
    EXPECT_TRUE(QFileInfo(place).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(precious));
}

TEST_F(ImMediaSignOutTest, AFolderThatStaysIsReportedAndLogged)
{
    // Root ignores the permission bits, so the removal would succeed and the test would prove
    // nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    const QString folder = QFileInfo(keptFor(QStringLiteral("u42"))).absolutePath();
    connect();
    // Its parent refuses changes: the folder cannot go.
    const QString parent = QFileInfo(folder).absolutePath();
    // Removing an entry needs write permission on the folder that holds it, so taking that from
    // the parent is enough to keep the account's folder.
    ASSERT_TRUE(QFile::setPermissions(parent, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    const SessionTerminationResult result = signOut();
    // Given back before the checks, so that the temporary folder can be deleted however they end.
    QFile::setPermissions(parent,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The failure shows in cachesCleared alone; the IM logout is reported separately and still
    // succeeds.
    EXPECT_FALSE(result.cachesCleared);
    EXPECT_TRUE(result.imDisconnected);
    EXPECT_EQ(world.engine.logMessages(QStringLiteral("im.media")),
              QStringList(2, QStringLiteral("operation=remove result=failed")));
}
