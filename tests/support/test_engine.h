#pragma once

#include "engine/engine_host.h"
#include "fake_package_info.h"
#include "framework/logging/logger.h"
#include "in_memory_preferences.h"
#include "in_memory_secure_store.h"
#include "notification_recorder.h"
#include "scripted_dialogs.h"
#include "url_launcher_recorder.h"

#include <memory>

namespace orvat::test {

// An engine host without a window, with the in-memory plug-ins registered on
// its messenger and the platform log captured:
//
//   test::TestEngine engine;
//   engine.preferences().seed("orvat_device_id", "orvat-1-ff");
//   engine.secureStore().failNextWrite();
//   Preferences prefs(engine.messenger());
//   ... engine.logLines()
//
// Channels without a plug-in here (web view, audio, scanner, ...) end as a
// missing plug-in, as on a desktop that lacks them.
class TestEngine
{
public:
    TestEngine();
    ~TestEngine();
    TestEngine(const TestEngine &) = delete;
    TestEngine &operator=(const TestEngine &) = delete;

    EngineHost &host() { return *m_host; }
    BinaryMessenger *messenger() const { return m_host->messenger(); }
    Logger logger() const { return Logger(m_host->log()); }

    InMemoryPreferences &preferences() { return m_preferences; }
    InMemorySecureStore &secureStore() { return m_secureStore; }
    NotificationRecorder &notifications() { return m_notifications; }
    UrlLauncherRecorder &urlLauncher() { return m_urlLauncher; }
    FakePackageInfo &packageInfo() { return m_packageInfo; }
    ScriptedDialogs &filePicker() { return m_filePicker; }
    ScriptedDialogs &fileSelector() { return m_fileSelector; }

    // Every platform log line as "[tag] message", oldest first.
    QStringList logLines() const;
    // The messages logged under `tag`, oldest first.
    QStringList logMessages(const QString &tag) const;
    void clearLog();

private:
    struct LogLine
    {
        QString tag;
        QString message;
    };

    // Declared first so that it outlives the plug-ins installed on it.
    std::unique_ptr<EngineHost> m_host;
    std::shared_ptr<QList<LogLine>> m_log = std::make_shared<QList<LogLine>>();
    InMemoryPreferences m_preferences;
    InMemorySecureStore m_secureStore;
    NotificationRecorder m_notifications;
    UrlLauncherRecorder m_urlLauncher;
    FakePackageInfo m_packageInfo;
    ScriptedDialogs m_filePicker;
    ScriptedDialogs m_fileSelector;
};

} // namespace orvat::test
