// On KDE the keychain is KWallet, often with no Secret Service beside it. This
// test runs alone in its executable: QtKeychain picks its backend once per
// process, from the desktop named in the environment and the session bus.
#include "engine/platform_channels.h"
#include "fake_kwallet.h"
#include "plugin_call.h"
#include "plugins/secure_storage_plugin.h"
#include "private_bus.h"

#include <QDBusConnectionInterface>
#include <gtest/gtest.h>

using namespace orvat;
using orvat::test::callPlugin;

TEST(SecureStorageOnKde, KeepsSecretsInKWalletWhenThereIsNoSecretService)
{
    test::PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << bus.why().toStdString();
    // A Plasma 5 session whose bus has KWallet and nothing else.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    qputenv("KDE_SESSION_VERSION", "5");
    test::FakeKWalletService kwallet(bus.address());
    ASSERT_TRUE(kwallet.start());
    ASSERT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("org.kde.kwalletd5")))
        << "the session bus is not the private one";

    BinaryMessenger messenger;
    SecureStoragePlugin::Options options;
    options.service = QStringLiteral("com.brelmoxa.sorv.tests");
    SecureStoragePlugin storage(&messenger, options);
    const QString channel = QString::fromLatin1(channels::kSecureStorage);
    const auto call = [&](const char *method, const QVariantMap &arguments = {}) {
        const auto answer = callPlugin(&messenger, channel, QString::fromLatin1(method), arguments);
        EXPECT_TRUE(answer.isSuccess()) << method << ": " << answer.errorCode().toStdString() << " "
                                        << answer.result.error().message.toStdString();
        return answer.value();
    };
    const QString session = QStringLiteral(R"({"access_token":"a","refresh_token":"r"})");
    const QVariantMap key{{QStringLiteral("key"), QStringLiteral("orvat_session_v1")}};

    call("write", {{QStringLiteral("key"), QStringLiteral("orvat_session_v1")},
                   {QStringLiteral("value"), session}});
    EXPECT_EQ(call("read", key), QVariant(session));
    EXPECT_EQ(call("readAll"),
              QVariant(QVariantMap{{QStringLiteral("orvat_session_v1"), session}}));
    EXPECT_EQ(kwallet.wallet().passwords().value(
                  QStringLiteral("com.brelmoxa.sorv.tests/orvat_session_v1")),
              session);

    call("delete", key);
    EXPECT_FALSE(call("read", key).isValid());
}
