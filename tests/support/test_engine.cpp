/*
 * Builds an engine host, routes its log into a list and installs each fake plug-in on the
 * messenger of its own registrar. Tests then script the fakes and read the captured log back as
 * text.
 */
#include "test_engine.h"

#include "engine/platform_channels.h"

namespace orvat::test {

TestEngine::TestEngine()
    : m_host(std::make_unique<EngineHost>())
    , m_filePicker(QString::fromLatin1(channels::kFilePicker),
                   {QStringLiteral("pickFiles"), QStringLiteral("saveFile")})
    , m_fileSelector(QString::fromLatin1(channels::kFileSelector),
                     {QStringLiteral("openFiles"), QStringLiteral("getSavePath"),
                      QStringLiteral("getDirectoryPath")})
{
    // The sink holds its own reference to the list instead of this object. Members are destroyed
    // in reverse order, so m_log goes before the host, and a line logged during teardown still has
    // a list to land in.
    auto log = m_log;
    m_host->log()->setSink([log](const QString &tag, const QString &message) {
        log->append({tag, message});
    });

    const auto installAs = [this](const char *key, FakePlugin &plugin) {
        plugin.install(
            m_host->pluginRegistry()->registrarForPlugin(QLatin1String(key))->messenger());
    };
    installAs("file_picker", m_filePicker);
    installAs("file_selector", m_fileSelector);
    installAs("local_notifications", m_notifications);
    installAs("secure_storage", m_secureStore);
    installAs("package_info", m_packageInfo);
    installAs("preferences", m_preferences);
    installAs("url_launcher", m_urlLauncher);
}

TestEngine::~TestEngine() = default;

QStringList TestEngine::logLines() const
{
    QStringList lines;
    // Both texts are filled in by one arg() call, so a "%1" inside a tag or message stays as it
    // is.
    for (const LogLine &line : *m_log)
        lines.append(QStringLiteral("[%1] %2").arg(line.tag, line.message));
    return lines;
}

QStringList TestEngine::logMessages(const QString &tag) const
{
    QStringList messages;
    for (const LogLine &line : *m_log) {
        if (line.tag == tag)
            messages.append(line.message);
    }
    return messages;
}

void TestEngine::clearLog()
{
    // Empties the list in place, because the sink keeps writing to this same list.
    m_log->clear();
}

} // namespace orvat::test
