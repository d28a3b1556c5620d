// The main of every test executable: GoogleTest inside an offscreen QApplication
// whose XDG and home directories are private temporary folders, so tests never
// read or write the user's own settings, caches or keyrings.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir root;
    if (!root.isValid())
        return 2;
    const auto makeDir = [&](const char *name) {
        const QString path = root.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        return path.toLocal8Bit();
    };
    qputenv("HOME", makeDir("home"));
    qputenv("XDG_CONFIG_HOME", makeDir("config"));
    qputenv("XDG_DATA_HOME", makeDir("data"));
    qputenv("XDG_CACHE_HOME", makeDir("cache"));
    qputenv("XDG_STATE_HOME", makeDir("state"));
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray runtime = makeDir("runtime");
        QFile::setPermissions(QString::fromLocal8Bit(runtime),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime);
    }

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Sorvane"));
    QApplication::setApplicationName(QStringLiteral("SorvaneTests"));

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
