/*
 * Puts four plug-ins on one BinaryMessenger and calls them by channel name, then checks the reply
 * each gives. The plug-in objects are only constructed here; every call goes through callPlugin,
 * so the test sees what a caller on the channel sees: a value, an error code or a status.
 */
#include "engine/platform_channels.h"
#include "plugin_call.h"
#include "plugins/audio_session_plugin.h"
#include "plugins/package_info_plugin.h"
#include "plugins/sign_in_with_apple_plugin.h"
#include "plugins/sqlite_plugin.h"

#include <gtest/gtest.h>

using namespace orvat;
using orvat::test::callPlugin;

TEST(SmallPlugins, AnswerAsTheContractSays)
{
    BinaryMessenger messenger;
    AudioSessionPlugin audioSession(&messenger);
    PackageInfoPlugin packageInfo(&messenger);
    SignInWithApplePlugin apple(&messenger);
    SqlitePlugin sqlite(&messenger, SqlitePlugin::defaultDatabasesPath());

    const auto configured = callPlugin(
        &messenger, QString::fromLatin1(channels::kAudioSession), QStringLiteral("configure"),
        QVariantMap{{QStringLiteral("category"), QStringLiteral("playback")}});
    EXPECT_TRUE(configured.isSuccess());
    // Success with an invalid QVariant is the empty reply: the call worked and has nothing to
    // return.
    EXPECT_FALSE(configured.value().isValid());

    const auto info = callPlugin(&messenger, QString::fromLatin1(channels::kPackageInfo),
                                 QStringLiteral("getAll"));
    const QVariantMap package = info.value().toMap();
    EXPECT_EQ(package.value(QStringLiteral("appName")), QStringLiteral("Sorvane"));
    EXPECT_EQ(package.value(QStringLiteral("packageName")), QStringLiteral("com.brelmoxa.sorv"));
    EXPECT_EQ(package.value(QStringLiteral("version")), QStringLiteral("1.0.3"));
    // Trimmed first, so a build number of spaces alone fails too; its exact value is left open,
    // unlike the three fields above.
    EXPECT_FALSE(package.value(QStringLiteral("buildNumber")).toString().trimmed().isEmpty());

    const QString appleChannel = QString::fromLatin1(channels::kSignInWithApple);
    // Asking for availability is answered with a plain false, while asking for a credential is an
    // error with the unavailable code.
    EXPECT_EQ(callPlugin(&messenger, appleChannel, QStringLiteral("isAvailable")).value(),
              QVariant(false));
    EXPECT_EQ(callPlugin(&messenger, appleChannel, QStringLiteral("getCredential")).errorCode(),
              QLatin1String(channels::kErrorUnavailable));

    const auto path = callPlugin(&messenger, QString::fromLatin1(channels::kSqlite),
                                 QStringLiteral("getDatabasesPath"));
    EXPECT_TRUE(path.value().toString().endsWith(QLatin1String("/databases")));

    // The channel has a handler, so an unknown method gives NotImplemented; MissingPlugin is the
    // status of a channel without one.
    EXPECT_EQ(callPlugin(&messenger, QString::fromLatin1(channels::kAudioSession),
                         QStringLiteral("unknownMethod"))
                  .result.status(),
              MethodStatus::NotImplemented);
}
