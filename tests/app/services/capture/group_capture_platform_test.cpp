/*
 * Checks how the journal is kept through the native control channel, first without a plug-in and
 * then with a fake one that stores the text, and how capture behaves with the desktop's own
 * platform parts. The persistence turns channel replies into text, an empty result or an
 * exception, and the tests pin down which reply leads to which.
 */
#include "app/services/capture/group_capture_persistence.h"
#include "engine/platform_channels.h"
#include "group_capture_world.h"
#include "tests/support/fake_plugin.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// A native side of the control channel that keeps the journal text.
class JournalPlugin final : public FakePlugin
{
public:
    JournalPlugin()
        : FakePlugin(QString::fromLatin1(channels::kScreenCaptureControl))
    {}
    // An invalid variant stands for no journal. It is public so that a test can plant a value that
    // is not text.
    QVariant stored;

protected:
    MethodResult handle(const MethodCall &call) override
    {
        if (call.method == QLatin1String("readQueue"))
            return MethodResult::success(stored);
        if (call.method == QLatin1String("writeQueue")) {
            stored = call.arguments.toMap().value(QStringLiteral("value"));
            return MethodResult::success();
        }
        if (call.method == QLatin1String("clearQueue")) {
            stored = QVariant();
            return MethodResult::success();
        }
        return MethodResult::notImplemented();
    }
};

} // namespace

TEST(GroupCapturePlatformTest, WithoutAPlugInAReadFindsNothingAClearIsDoneAndAWriteFails)
{
    TestEngine engine;
    NativeGroupCapturePersistence persistence(engine.messenger());
    EXPECT_EQ(runTask(persistence.readQueue()), std::nullopt);
    EXPECT_NO_THROW(runTask(persistence.clearQueue()));
    // A write has to fail loudly, because the caller would otherwise believe the journal was kept.
    // Reading and clearing lose nothing when there is no store.
    EXPECT_THROW(runTask(persistence.writeQueue(QStringLiteral("{}"))), PluginUnavailableException);
}

TEST(GroupCapturePlatformTest, TheJournalTravelsAsTextOverTheControlChannel)
{
    TestEngine engine;
    JournalPlugin plugin;
    plugin.install(engine.messenger());
    NativeGroupCapturePersistence persistence(engine.messenger());

    runTask(persistence.writeQueue(QStringLiteral(R"({"version":1})")));
    // Looks at the raw call as well, since a round trip alone would not reveal a wrong argument
    // name or type.
    EXPECT_EQ(
        plugin.callsOf(QStringLiteral("writeQueue")).first().argument(QStringLiteral("value")),
        QVariant(QStringLiteral(R"({"version":1})")));
    EXPECT_EQ(runTask(persistence.readQueue()), QStringLiteral(R"({"version":1})"));
    runTask(persistence.clearQueue());
    EXPECT_EQ(runTask(persistence.readQueue()), std::nullopt);

    // A plug-in that is there but fails is a failure, not an empty journal.
    plugin.failNext(QStringLiteral("readQueue"));
    EXPECT_THROW(runTask(persistence.readQueue()), PlatformException);
    plugin.failNext(QStringLiteral("clearQueue"));
    EXPECT_THROW(runTask(persistence.clearQueue()), PlatformException);
    // A number is refused and not turned into the text "42".
    plugin.stored = 42;
    EXPECT_THROW(runTask(persistence.readQueue()), PlatformException);
}

TEST(GroupCapturePlatformTest, OnThisDesktopTheCaptureStateIsUnsupportedAndNothingIsLost)
{
    GroupCaptureWorld world;
    // Set before the first container() call, which builds the providers.
    world.platformParts = true;
    auto state = world.container().listen(groupCaptureStateProvider, [](const auto &) {});
    auto notice = world.container().listen(groupCaptureDropNoticeProvider, [](const auto &) {});
    // Before a group opens nothing has been observed, so the state is unknown; opening one turns
    // it into unsupported.
    EXPECT_EQ(world.container().read(groupCaptureStateProvider), ScreenCaptureState::unknown);

    world.openGroup();
    EXPECT_EQ(world.container().read(groupCaptureStateProvider), ScreenCaptureState::unsupported);
    EXPECT_EQ(world.container().read(groupCaptureDropNoticeProvider), std::nullopt);
    // An unsupported platform is not a loss, so it yields neither a drop nor a notice.
    EXPECT_TRUE(world.drops().isEmpty());
    // The trusted senders still reach the notice reading.
    EXPECT_TRUE(world.container()
                    .read(groupCaptureTrustStoreProvider)
                    ->contextFor(QStringLiteral("@TGS#7"))
                    .has_value());
}
