// Without the desktop service behind it, every plug-in answers "unavailable"
// (or `false` where the contract asks a question) at once: no call waits on a
// D-Bus time-out or hangs.
#include "engine/platform_channels.h"
#include "plugin_call.h"
#include "plugins/audio_player_plugin.h"
#include "plugins/audio_recorder_plugin.h"
#include "plugins/local_notifications_plugin.h"
#include "plugins/media_backend.h"
#include "plugins/secure_storage_plugin.h"
#include "private_bus.h"

#include <QAudioDevice>
#include <QDBusConnection>
#include <QFileInfo>
#include <QMediaDevices>
#include <gtest/gtest.h>

using namespace orvat;
using orvat::test::callPlugin;

namespace {

// Well below any D-Bus time-out (25 s by default, ours are 3 to 5 s).
constexpr qint64 kPromptMs = 1000;

const QString kNotifications = QString::fromLatin1(channels::kLocalNotifications);
const QString kSecureStorage = QString::fromLatin1(channels::kSecureStorage);

// Runs the same calls against whatever bus the connector yields and expects each to fail fast. The
// arguments are valid throughout, so an "unavailable" can only come from the service and not from
// argument checks. Each call is timed by itself, so one slow answer cannot hide among quick ones.
void expectNoServiceAnswers(SessionBus::Connector connector)
{
    BinaryMessenger messenger;
    LocalNotificationsPlugin notifications(&messenger, connector);
    SecureStoragePlugin::Options options;
    options.connector = connector;
    SecureStoragePlugin storage(&messenger, options);

    const auto initialized = callPlugin(&messenger, kNotifications, QStringLiteral("initialize"));
    // A question gets false as a normal answer; show, next, gets an error code instead.
    EXPECT_EQ(initialized.value(), QVariant(false));
    EXPECT_LT(initialized.elapsed.count(), kPromptMs);

    const auto shown =
        callPlugin(&messenger, kNotifications, QStringLiteral("show"),
                   QVariantMap{{QStringLiteral("id"), 1},
                               {QStringLiteral("title"), QStringLiteral("Sorvane 新消息")},
                               {QStringLiteral("body"), QStringLiteral("你收到一条新消息")},
                               {QStringLiteral("sound"), false},
                               {QStringLiteral("payload"), QStringLiteral("{}")}});
    EXPECT_EQ(shown.errorCode(), QLatin1String(channels::kErrorUnavailable));
    EXPECT_LT(shown.elapsed.count(), kPromptMs);

    // Nothing was shown, so there is nothing to close.
    EXPECT_TRUE(callPlugin(&messenger, kNotifications, QStringLiteral("cancelAll")).isSuccess());

    // Covers reading, writing and deleting, for one key and for all keys, since each of them needs
    // the keyring.
    const std::vector<std::pair<QString, QVariantMap>> storageCalls{
        {QStringLiteral("read"), {{QStringLiteral("key"), QStringLiteral("orvat_session_v1")}}},
        {QStringLiteral("write"),
         {{QStringLiteral("key"), QStringLiteral("orvat_session_v1")},
          {QStringLiteral("value"), QStringLiteral("secret")}}},
        {QStringLiteral("delete"), {{QStringLiteral("key"), QStringLiteral("orvat_session_v1")}}},
        {QStringLiteral("readAll"), {}},
        {QStringLiteral("deleteAll"), {}},
    };
    for (const auto &[method, arguments] : storageCalls) {
        const auto answer = callPlugin(&messenger, kSecureStorage, method, arguments);
        EXPECT_EQ(answer.errorCode(), QLatin1String(channels::kErrorUnavailable))
            << method.toStdString();
        EXPECT_LT(answer.elapsed.count(), kPromptMs) << method.toStdString();
    }
}

} // namespace

TEST(MissingServices, BogusSessionBusAddress)
{
    expectNoServiceAnswers([] {
        return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/sorvane/bus"),
                                             QStringLiteral("sorvane_bogus_bus"));
    });
}

TEST(MissingServices, ABusWithoutAKeyringOrANotificationService)
{
    // The bus answers, but nobody owns (or could start) the services.
    test::PrivateBus bus;
    // An empty address means that no private bus could be started. That says nothing about the
    // plug-ins, so the test is skipped with the reason rather than failed.
    if (bus.address().isEmpty())
        GTEST_SKIP() << bus.why().toStdString();
    const QString address = bus.address();
    expectNoServiceAnswers([address] {
        return QDBusConnection::connectToBus(address, QStringLiteral("sorvane_empty_bus"));
    });
    // Qt keeps a named connection open until it is told to drop it, even after the plug-ins are
    // gone. It is dropped here while the bus still exists, as the bus goes away at the end of the
    // test.
    QDBusConnection::disconnectFromBus(QStringLiteral("sorvane_empty_bus"));
}

TEST(MissingServices, NoSessionBusAtAll)
{
    // Qt's own session bus, as the registered plug-ins use it, when nothing
    // says where a bus is. Skipped where a real bus could be found.
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "DBUS_SESSION_BUS_ADDRESS is set";
    // With the variable unset this looks for "/bus", which normally does not exist, so the test
    // goes on.
    if (QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus")))
        GTEST_SKIP() << "a session bus socket exists in XDG_RUNTIME_DIR";
    if (qEnvironmentVariableIsSet("DISPLAY"))
        GTEST_SKIP() << "with a display, D-Bus may start a session bus of its own";
    // The empty connector leaves the choice of bus to the plug-ins, unlike the two tests above.
    expectNoServiceAnswers({});
}

// No server or private bus is set up, so the same error code is expected whether or not the
// machine has the services. If the bus were tried first, a machine without them would answer
// "unavailable" instead.
TEST(MissingServices, BadArgumentsAreRefusedBeforeAnyBusWork)
{
    BinaryMessenger messenger;
    LocalNotificationsPlugin notifications(&messenger);
    SecureStoragePlugin storage(&messenger, {});
    // The id has to be a number; the word "seven" is not converted.
    EXPECT_EQ(callPlugin(&messenger, kNotifications, QStringLiteral("show"),
                         QVariantMap{{QStringLiteral("id"), QStringLiteral("seven")}})
                  .errorCode(),
              QLatin1String(channels::kErrorBadArguments));
    // Three keys are refused: a missing one, an empty one, and the key the plug-in keeps for its
    // own index, which callers may not read as if it were an entry.
    for (const QVariantMap &arguments :
         {QVariantMap{}, QVariantMap{{QStringLiteral("key"), QString()}},
          QVariantMap{{QStringLiteral("key"), SecureStoragePlugin::indexKey()}}}) {
        EXPECT_EQ(
            callPlugin(&messenger, kSecureStorage, QStringLiteral("read"), arguments).errorCode(),
            QLatin1String(channels::kErrorBadArguments));
    }
    // The key is fine here; the missing value alone is enough to refuse the write.
    EXPECT_EQ(callPlugin(&messenger, kSecureStorage, QStringLiteral("write"),
                         QVariantMap{{QStringLiteral("key"), QStringLiteral("k")}})
                  .errorCode(),
              QLatin1String(channels::kErrorBadArguments));
}

TEST(MissingServices, NoAudioDevices)
{
    // Comes before the plug-ins are built and before the first question to QMediaDevices, so the
    // backend is settled by then.
    ensureMediaBackend();
    BinaryMessenger messenger;
    AudioPlayerPlugin player(&messenger);
    AudioRecorderPlugin recorder(&messenger);
    const QString playerChannel = QString::fromLatin1(channels::kAudioPlayer);
    const QString recorderChannel = QString::fromLatin1(channels::kAudioRecorder);

    // What can be checked depends on the machine. Where an output exists, play is not tried at
    // all, so the test makes no sound; the other checks still run.
    if (QMediaDevices::audioOutputs().isEmpty()) {
        const auto played =
            callPlugin(&messenger, playerChannel, QStringLiteral("play"),
                       QVariantMap{{QStringLiteral("playerId"), QStringLiteral("voice")},
                                   {QStringLiteral("source"), QStringLiteral("/tmp/voice.m4a")},
                                   {QStringLiteral("volume"), 0.5}});
        EXPECT_EQ(played.errorCode(), QLatin1String(channels::kErrorUnavailable));
        EXPECT_LT(played.elapsed.count(), kPromptMs);
    }
    // Controls of a player that never played are harmless.
    for (const char *method : {"pause", "resume", "stop", "dispose"}) {
        // The id "none" was never passed to play, so these calls must cope with a player that does
        // not exist and still report success.
        EXPECT_TRUE(callPlugin(&messenger, playerChannel, QString::fromLatin1(method),
                               QVariantMap{{QStringLiteral("playerId"), QStringLiteral("none")}})
                        .isSuccess())
            << method;
    }

    // Without a microphone, hasPermission says false and start fails at once, so the two answers
    // agree.
    if (QMediaDevices::audioInputs().isEmpty()) {
        EXPECT_EQ(callPlugin(&messenger, recorderChannel, QStringLiteral("hasPermission")).value(),
                  QVariant(false));
        const auto started =
            callPlugin(&messenger, recorderChannel, QStringLiteral("start"),
                       QVariantMap{{QStringLiteral("path"), QStringLiteral("/tmp/r.m4a")}});
        EXPECT_EQ(started.errorCode(), QLatin1String(channels::kErrorUnavailable));
        EXPECT_LT(started.elapsed.count(), kPromptMs);
    }
    // Holds on any machine: start is called only where there is no input, and there it fails, so
    // nothing is being recorded.
    EXPECT_EQ(callPlugin(&messenger, recorderChannel, QStringLiteral("isRecording")).value(),
              QVariant(false));
    // Stopping with no recording gives a null value, since there is no file to name, and not an
    // error.
    EXPECT_EQ(callPlugin(&messenger, recorderChannel, QStringLiteral("stop")).value(), QVariant());
}

TEST(AudioPlayerPlugin, AcceptsOnlyLocalPathsAndWebUrlsAsSources)
{
    struct Case
    {
        const char *source;
        bool accepted;
    };
    const Case cases[] = {
        {"/home/u/.cache/voice/1.m4a", true},
        {"https://cdn.sorvane.example/v/1.m4a", true},
        {"http://cdn.sorvane.example/v/1.m4a", true},
        {"relative/voice.m4a", false},
        {"file:///etc/passwd", false},
        {"rtsp://camera.local/stream", false},
        {"https://", false},
        {"", false},
    };
    // sourceUrl() is static and returns an empty optional for a refused source, so this needs
    // neither a messenger nor an audio device.
    for (const Case &c : cases)
        EXPECT_EQ(AudioPlayerPlugin::sourceUrl(QString::fromUtf8(c.source)).has_value(), c.accepted)
            << c.source;
}
