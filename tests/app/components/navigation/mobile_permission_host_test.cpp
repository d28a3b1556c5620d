/*
 * These tests drive a permission host through session, navigator and sign-out changes, and count
 * how often the callback of an open route lease runs. A lease belongs to the binding in force when
 * it was opened, so a change of binding, or the end of the host, closes it. The hosts of one test
 * share one requester, which reports the host that was bound last.
 */
#include "app/components/navigation/mobile_permission_host.h"
#include "app/services/permission/app_startup_permission_requester.h"
#include "app/services/permission/mobile_permission_requester.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

class MobilePermissionHostTest : public ::testing::Test
{
protected:
    std::unique_ptr<MobilePermissionHost> makeHost()
    {
        return std::make_unique<MobilePermissionHost>(requester, &navigator, signedIn, true,
                                                      new QWidget);
    }

    std::shared_ptr<MobilePermissionRequester> requester =
        std::make_shared<MobilePermissionRequester>();
    QObject navigator;
    SessionIdentity signedIn{3, QStringLiteral("42")};
    // Raised by the lease callbacks. Hosts are locals of the tests, so a callback run by a host's
    // destructor still finds this member alive.
    int released = 0;
};

TEST_F(MobilePermissionHostTest, ASessionChangeClosesTheOpenLeaseOnce)
{
    auto host = makeHost();
    host->openRouteLease([this] { ++released; });
    const quint64 generation = host->generation();

    host->update(&navigator, signedIn, true);
    EXPECT_EQ(released, 0) << "nothing changed";
    EXPECT_EQ(host->generation(), generation);

    host->update(&navigator, SessionIdentity{4, QString()}, true); // signed out
    EXPECT_EQ(released, 1);
    EXPECT_NE(host->generation(), generation);
    // No lease was opened after the sign-out, so this further change has nothing to close and the
    // count stays at 1.
    host->update(&navigator, SessionIdentity{5, QStringLiteral("7")}, true);
    EXPECT_EQ(released, 1) << "a lease closes once";
}

TEST_F(MobilePermissionHostTest, ASignOutUnderWayOrAnotherNavigatorAlsoEndTheBinding)
{
    auto host = makeHost();
    host->openRouteLease([this] { ++released; });
    host->update(&navigator, signedIn, false);
    EXPECT_EQ(released, 1);

    QObject other;
    host->openRouteLease([this] { ++released; });
    host->update(&other, signedIn, true);
    EXPECT_EQ(released, 2);

    host->openRouteLease([this] { ++released; });
    host.reset();
    EXPECT_EQ(released, 3) << "closed when the host goes";
}

TEST_F(MobilePermissionHostTest, TheNewestHostIsTheAttachedOne)
{
    auto first = makeHost();
    auto second = makeHost();
    EXPECT_EQ(requester->attachedHost(), second.get());
    // The arguments equal those the host was built with, yet the call still moves the attachment
    // back from the second host.
    first->update(&navigator, signedIn, true);
    EXPECT_EQ(requester->attachedHost(), first.get()) << "updated last";
    second.reset();
    EXPECT_EQ(requester->attachedHost(), first.get()) << "only its own binding goes";
    first.reset();
    EXPECT_EQ(requester->attachedHost(), nullptr);
}

TEST(AppStartupPermissionRequester, CompletesAtOnceOnTheDesktop)
{
    PermissionHandlerAppStartupPermissionRequester requester;
    test::runTask(requester.request(), std::chrono::milliseconds(1));
}

} // namespace
