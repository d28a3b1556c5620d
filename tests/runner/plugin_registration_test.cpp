/*
 * Checks that attaching the engine to a MainWindow registers the plug-ins in a fixed order and
 * that they are ready when a module's entry runs. One test passes its own entry function to
 * runModule; it writes the registration order, the channels that have handlers and the web view
 * factory's presence into seenByModule, and the test compares these afterwards. The others compare
 * the order itself and reach a registered plug-in both as an object and through its channel.
 */
#include "engine/engine_host.h"
#include "engine/platform_channels.h"
#include "plugins/app_links_plugin.h"
#include "plugins/plugin_keys.h"
#include "runner/main_window.h"
#include "tests/plugins/plugin_call.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// What the module finds when its entry runs.
struct ModuleView
{
    QStringList registered;
    QStringList channelsWithHandlers;
    bool webViewOffered = false;
};
// Global because the entry is a plain function and can capture nothing. The test empties it before
// the run, since the entry appends to the channel list.
ModuleView seenByModule;

// Kept apart from the event channels because the messenger is asked about method handlers and
// stream handlers separately. A channel that is in neither table is not checked.
const char *const kMethodChannels[] = {
    channels::kAudioSession,       channels::kFilePicker,      channels::kFileSelector,
    channels::kLocalNotifications, channels::kSecureStorage,   channels::kAudioPlayer,
    channels::kCodeScanner,        channels::kPackageInfo,     channels::kAudioRecorder,
    channels::kPreferences,        channels::kSignInWithApple, channels::kSqlite,
    channels::kUrlLauncher,        channels::kAppLinks,
};
const char *const kEventChannels[] = {
    channels::kDesktopDropEvents, channels::kLocalNotificationTaps, channels::kAudioPlayerEvents,
    channels::kCodeScannerEvents, channels::kAppLinkEvents,
};

// Records only the channels that have a handler, so a shorter list than the two tables together
// means that something was not registered in time.
void recordingModuleEntry(EngineHost *host)
{
    seenByModule.registered = host->pluginRegistry()->registrationOrder();
    for (const char *channel : kMethodChannels) {
        if (host->messenger()->hasMethodHandler(QString::fromLatin1(channel)))
            seenByModule.channelsWithHandlers.append(QString::fromLatin1(channel));
    }
    for (const char *channel : kEventChannels) {
        if (host->messenger()->hasStreamHandler(QString::fromLatin1(channel)))
            seenByModule.channelsWithHandlers.append(QString::fromLatin1(channel));
    }
    seenByModule.webViewOffered =
        host->platformViews()->hasViewFactory(QString::fromLatin1(channels::kWebViewType));
}

} // namespace

TEST(PluginRegistration, FollowsTheFixedOrderWithEachPluginsClassNameAsKey)
{
    // Written out in full instead of being taken from pluginRegistrationOrder, so that a change of
    // the order there makes this test fail.
    const QStringList expected{
        "AudioSessionPlugin",    "DesktopDropPlugin",   "FilePickerPlugin",
        "FileSelectorPlugin",    "WebViewPlugin",       "LocalNotificationsPlugin",
        "SecureStoragePlugin",   "AudioPlayerPlugin",   "CodeScannerPlugin",
        "PackageInfoPlugin",     "AudioRecorderPlugin", "PreferencesPlugin",
        "SignInWithApplePlugin", "SqlitePlugin",        "SqliteLibraryPlugin",
        "ImSdkBridgePlugin",     "UrlLauncherPlugin",   "AppLinksPlugin",
    };
    EXPECT_EQ(pluginRegistrationOrder(), expected);

    MainWindow window;
    EngineHost *engine = window.attachEngine();
    // The list above is only the declared order; this is what the window really registered.
    EXPECT_EQ(engine->pluginRegistry()->registrationOrder(), expected);
}

TEST(PluginRegistration, EveryPluginIsReadyBeforeTheModuleRuns)
{
    seenByModule = {};
    MainWindow window;
    EngineHost *engine = window.attachEngine();
    engine->runModule(&recordingModuleEntry);

    EXPECT_EQ(seenByModule.registered, pluginRegistrationOrder());
    // With 14 method channels and 5 event channels, 19 names are expected. On failure the names
    // found are printed, and the missing one can be told from them.
    EXPECT_EQ(seenByModule.channelsWithHandlers.size(),
              qsizetype(std::size(kMethodChannels) + std::size(kEventChannels)))
        << seenByModule.channelsWithHandlers.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(seenByModule.webViewOffered);

    // A first call from the module reaches a real plug-in.
    const auto info = test::callPlugin(
        engine->messenger(), QString::fromLatin1(channels::kPackageInfo), QStringLiteral("getAll"));
    EXPECT_EQ(info.value().toMap().value(QStringLiteral("appName")), QStringLiteral("Sorvane"));
}

TEST(PluginRegistration, TheRunnerHandsItsLinkToTheAppLinksPluginTheWindowRegistered)
{
    MainWindow window;
    EngineHost *engine = window.attachEngine();
    // Looks up the very plug-in object the window registered. The pointer is used below, so a null
    // has to end the test here.
    AppLinksPlugin *links = AppLinksPlugin::registeredIn(*engine->pluginRegistry());
    ASSERT_NE(links, nullptr);

    const QString link =
        QStringLiteral("https://api.sorvane.example/s/AbCdEfGhIjKlMnOpQrStUvWxYz0123456789_-abcde");
    links->setInitialLink(link);
    // The link was set on the object and is read back through the channel, which shows that the
    // channel's handler belongs to that same plug-in.
    const auto answer =
        test::callPlugin(engine->messenger(), QString::fromLatin1(channels::kAppLinks),
                         QStringLiteral("initialLink"));
    EXPECT_EQ(answer.value(), QVariant(link));
}
