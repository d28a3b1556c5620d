// The main of every test executable: GoogleTest inside an offscreen QApplication
// whose XDG and home directories are private temporary folders, so tests never
// read or write the user's own settings, caches or keyrings, and whose network
// never reaches the service this build is configured with.
#include "built_in_service_guard.h"
#include "double_end_guard.h"
#include "event_drain.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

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

namespace {

// What a test left queued (the late answer of a plug-in call whose engine is
// gone, a widget deleted later) runs when that test ends, not inside the next
// test, and not never: a coroutine waiting for it would stay suspended.
class DrainAfterEachTest : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        try {
            orvat::test::drainUntilIdle(1000);
        } catch (const std::runtime_error &) {
            // A timer that keeps firing; the next test runs with it as before.
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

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
        QFile::setPermissions(QString::fromLocal8Bit(runtime), QFileDevice::ReadOwner |
                                                                   QFileDevice::WriteOwner |
                                                                   QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime);
    }

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Sorvane"));
    QApplication::setApplicationName(QStringLiteral("SorvaneTests"));

    orvat::test::BuiltInServiceGuard::install();
    orvat::test::DoubleEndGuard::install();

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DrainAfterEachTest);
    return RUN_ALL_TESTS();
}
