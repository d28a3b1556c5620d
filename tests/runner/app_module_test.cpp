/*
 * Loads the built module from the directory of the test program, waits for the engine's first
 * frame and saves a picture of the window.
 */
#include "engine/engine_host.h"
#include "runner/main_window.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace orvat;

// The module built next to the tests is the one the runner loads.
TEST(AppModule, LoadsFromTheExecutableDirectoryAndDrawsAFirstFrame)
{
    MainWindow window;
    auto engine = window.attachEngine();
    // The optional that runModule returns is empty when the module was loaded.
    ASSERT_FALSE(engine->runModule(QCoreApplication::applicationDirPath()).has_value());
    ASSERT_NE(engine->view()->content(), nullptr);

    // Set up before show, so that a frame drawn at once is counted.
    QSignalSpy firstFrame(engine, &EngineHost::firstFrame);
    window.show();
    ASSERT_TRUE(firstFrame.wait(5000));

    const QString outDir = qEnvironmentVariable("SORVANE_TEST_OUTPUT_DIR", QDir::tempPath());
    QDir().mkpath(outDir);
    EXPECT_TRUE(window.grab().save(QDir(outDir).filePath(QStringLiteral("main_window.png"))));
}
