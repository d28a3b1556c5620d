// The main of every test executable: GoogleTest inside an offscreen QApplication
// whose XDG and home directories are private temporary folders, so tests never
// read or write the user's own settings, caches or keyrings.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef SORVANE_SANITIZE
// The sanitizer build (`make sanitize`): every report ends the test run with
// a failure and a stack, leaks included.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=0:"
           "strict_init_order=1:check_initialization_order=1";
}
extern "C" const char *__ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}
#endif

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
