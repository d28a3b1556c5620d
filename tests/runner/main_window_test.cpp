#include "engine/engine_host.h"
#include "engine/method_channel.h"
#include "runner/main_window.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

using namespace orvat;

namespace {
// A view whose natural size is far from the design frame.
class BigContent : public QWidget
{
public:
    QSize sizeHint() const override { return {2400, 1600}; }
};
} // namespace

TEST(MainWindow, OpensCentredAtItsDesignSizeWhateverTheEngineViewsSize)
{
    MainWindow window;
    auto engine = window.attachEngine();
    engine->view()->setContent(new BigContent);
    window.show();
    test::drainEvents();
    // Size and position both, on the 1920x1080 screen: the view's own size must
    // not move or grow the window.
    EXPECT_EQ(window.geometry(), QRect(480, 130, 960, 820));
    EXPECT_TRUE(window.isPlacementSettled());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Sorvane"));
}

TEST(MainWindow, ModuleChannelsHaveNoHandlerAndFailAtOnce)
{
    MainWindow window;
    auto engine = window.attachEngine();
    for (const char *name : {"privacy_consent", "screen_capture_control", "message_sound",
                             "voice_media", "douyin_share"}) {
        std::optional<MethodResult> result;
        MethodChannel(engine->messenger(),
                      QStringLiteral("com.brelmoxa.sorv/") + QLatin1String(name))
            .invokeMethod(QStringLiteral("inspect"), {}, [&](MethodResult r) { result = r; });
        test::drainEvents(1);
        ASSERT_TRUE(result) << name;
        EXPECT_EQ(result->status(), MethodStatus::MissingPlugin) << name;
    }
}

TEST(MainWindow, ClosingTheOnlyWindowQuits)
{
    ASSERT_TRUE(QApplication::quitOnLastWindowClosed());
    MainWindow window;
    window.attachEngine();
    window.show();
    QTimer::singleShot(0, &window, &QWidget::close);
    // Guard only: the loop normally ends at once when the window closes.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
}
