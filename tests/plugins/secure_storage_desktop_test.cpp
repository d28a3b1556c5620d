/*
 * Runs the secure storage plug-in against the desktop's real keyring and follows entries through
 * write, overwrite, restart and deletion. start() puts a plug-in on the fixture's messenger, and
 * call() sends it one request and waits for the answer. The keyring outlives the process, so the
 * test empties its own entries at both ends.
 */
#include "desktop_services.h"
#include "engine/platform_channels.h"
#include "plugin_call.h"
#include "plugins/secure_storage_plugin.h"

using namespace orvat;
using orvat::test::callPlugin;

namespace {

const QString kChannel = QString::fromLatin1(channels::kSecureStorage);

class SecureStorageDesktopTest : public ::testing::Test
{
protected:
    std::unique_ptr<SecureStoragePlugin> start()
    {
        SecureStoragePlugin::Options options;
        // Each instance gets the same service name, so the second one looks for its entries where
        // the first one wrote them.
        options.service = QStringLiteral("com.brelmoxa.sorv.tests");
        return std::make_unique<SecureStoragePlugin>(&messenger, options);
    }

    QVariant call(const QString &method, const QVariantMap &arguments = {})
    {
        const auto answer = callPlugin(&messenger, kChannel, method, arguments);
        EXPECT_TRUE(answer.isSuccess())
            << method.toStdString() << ": " << answer.errorCode().toStdString() << " "
            << answer.result.error().message.toStdString();
        return answer.value();
    }

    static QVariantMap key(const QString &k) { return {{QStringLiteral("key"), k}}; }
    static QVariantMap keyValue(const QString &k, const QString &v)
    {
        return {{QStringLiteral("key"), k}, {QStringLiteral("value"), v}};
    }

    BinaryMessenger messenger;
};

} // namespace

TEST_F(SecureStorageDesktopTest, KeepsSecretsInTheKeyringAndListsWhatItWrote)
{
    SORVANE_REQUIRE_DESKTOP_SERVICES();
    const QString session = QStringLiteral(R"({"access_token":"a","refresh_token":"r"})");
    {
        auto plugin = start();
        // Entries of a run that broke off halfway would still be there and upset the checks below.
        call(QStringLiteral("deleteAll"));
        // Reading a missing key is not an error: call() expects success, and the value is an
        // invalid QVariant.
        EXPECT_FALSE(
            call(QStringLiteral("read"), key(QStringLiteral("orvat_session_v1"))).isValid());
        call(QStringLiteral("write"), keyValue(QStringLiteral("orvat_session_v1"), session));
        call(QStringLiteral("write"),
             keyValue(QStringLiteral("chat_read_key_1"), QStringLiteral("k1")));
        // The second write under a key replaces the first, so "k2" alone is expected after the
        // restart.
        call(QStringLiteral("write"),
             keyValue(QStringLiteral("chat_read_key_1"), QStringLiteral("k2")));
        EXPECT_EQ(call(QStringLiteral("read"), key(QStringLiteral("orvat_session_v1"))),
                  QVariant(session));
    }

    // A new instance (a restart) finds the entries and the index in the keyring.
    auto plugin = start();
    EXPECT_EQ(call(QStringLiteral("readAll")),
              QVariant(QVariantMap{{QStringLiteral("orvat_session_v1"), session},
                                   {QStringLiteral("chat_read_key_1"), QStringLiteral("k2")}}));

    // The key is deleted twice on purpose: deleting what is already gone must also answer with
    // success.
    call(QStringLiteral("delete"), key(QStringLiteral("orvat_session_v1")));
    call(QStringLiteral("delete"), key(QStringLiteral("orvat_session_v1")));
    EXPECT_FALSE(call(QStringLiteral("read"), key(QStringLiteral("orvat_session_v1"))).isValid());
    EXPECT_EQ(call(QStringLiteral("readAll")),
              QVariant(QVariantMap{{QStringLiteral("chat_read_key_1"), QStringLiteral("k2")}}));

    call(QStringLiteral("deleteAll"));
    EXPECT_EQ(call(QStringLiteral("readAll")), QVariant(QVariantMap{}));
    // Reads the key directly as well, because an entry could be missing from the list and still
    // lie in the keyring.
    EXPECT_FALSE(call(QStringLiteral("read"), key(QStringLiteral("chat_read_key_1"))).isValid());
}
