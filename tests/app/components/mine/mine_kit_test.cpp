/*
 * Checks the building blocks of the settings pages by geometry, by rendered pixels and by real
 * clicks. The block and Backdrop helpers place solid colours on a known background, so a pixel
 * tells which layer painted it, and near absorbs small colour differences. The layout tests read
 * positions after pending events have run. The last test puts the scaffold into a router and then
 * into a page route over it, with a virtual clock on the overlay, and closes both through the back
 * button.
 */
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/mine/mine_card_divider.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/mine/mine_section_card.h"
#include "app/components/navigation/pushed_page_route.h"
#include "app/constants/orvat_colors.h"
#include "framework/async/virtual_clock.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/overlay_layer.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// A block of one colour and a fixed height, to see where a card puts it.
QWidget *block(QColor color, int height)
{
    // Returned without a parent: the caller must hand it to a layout or a parent widget, which
    // then deletes it.
    auto *w = new QWidget;
    // A plain child widget does not paint its palette's window colour unless this is set, and the
    // pixel checks would see the parent instead.
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, color);
    w->setPalette(p);
    w->setFixedHeight(height);
    return w;
}

// A page-coloured backdrop holding `child` at its natural height.
class Backdrop : public QWidget
{
public:
    // The layout makes the child a child of the backdrop, so tests create it with new and never
    // delete it. Once the backdrop goes out of scope, pointers to the child and its contents are
    // dead.
    explicit Backdrop(QWidget *child, int width = 300)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, OrvatColors::pageBackground);
        setPalette(p);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(child);
        // Takes up spare height, so the child is not stretched beyond what it asks for.
        layout->addStretch(1);
        resize(width, child->sizeHint().height());
        show();
        // Geometry is settled only once the show and layout events have run, and the tests read it
        // straight after construction.
        test::drainEvents();
    }
};

// Compares red, green and blue one by one and ignores alpha. The limit is inclusive: a difference
// of 24 in one channel still counts as near, 25 does not.
bool near(QColor a, QColor b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

class MineKit : public ::testing::Test
{
protected:
    void SetUp() override { test::applyAppTheme(); }
};

TEST_F(MineKit, ACardStacksItsChildrenAtFullWidthInsideMarginAndPadding)
{
    struct Case
    {
        const char *what;
        QMargins margin;
        QMargins padding;
    };
    // All four sides differ in the uneven case, so swapped sides show up. There the first block
    // starts at x = 4 + 10 = 14 and y = 5 + 12 = 17, is 300 - 14 - 6 - 14 = 266 wide, and the card
    // is 5 + 12 + 50 + 16 + 7 = 90 high.
    const Case cases[] = {
        {"the defaults", QMargins(), QMargins(16, 16, 16, 16)},
        {"no padding", QMargins(), QMargins()},
        {"uneven", QMargins(4, 5, 6, 7), QMargins(10, 12, 14, 16)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MineSectionCardStyle style;
        style.margin = c.margin;
        style.padding = c.padding;
        QWidget *first = block(Qt::red, 30);
        QWidget *second = block(Qt::blue, 20);
        auto *card = new MineSectionCard({first, second}, style);
        Backdrop backdrop(card);
        const int inset = c.margin.left() + c.padding.left();
        EXPECT_EQ(first->geometry(), QRect(inset, c.margin.top() + c.padding.top(),
                                           300 - inset - c.margin.right() - c.padding.right(), 30));
        // QRect::bottom() is the last row inside the rectangle, so the block below starts one
        // further. The same + 1 is needed wherever edges are compared this way.
        EXPECT_EQ(second->geometry().top(), first->geometry().bottom() + 1);
        EXPECT_EQ(second->width(), first->width());
        EXPECT_EQ(card->height(),
                  c.margin.top() + c.padding.top() + 50 + c.padding.bottom() + c.margin.bottom());
        EXPECT_EQ(card->cardRect(), QRectF(card->rect().marginsRemoved(c.margin)));
        EXPECT_EQ(card->cardChildren(), (QList<QWidget *>{first, second}));
    }
}

TEST_F(MineKit, ACardClipsItsRowsToItsCornersAndDrawsTheBorderOverThem)
{
    struct Case
    {
        const char *what;
        MineCardRadii radii;
        bool topLeftRounded;
        bool topRightRounded;
    };
    const Case cases[] = {
        {"every corner", MineCardRadii::all(12), true, true},
        {"the right corners only", MineCardRadii{0, 16, 16, 0}, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Without padding the red row reaches the card's corners, so only clipping can keep it out
        // of them.
        MineSectionCardStyle style;
        style.padding = QMargins();
        style.margin = QMargins(8, 8, 8, 8);
        style.borderRadius = c.radii;
        auto *card = new MineSectionCard({block(Qt::red, 60)}, style);
        Backdrop backdrop(card, 200);
        for (const qreal dpr : {1.0, 2.0}) {
            const QImage image = test::renderWidget(*card, dpr);
            // Takes card coordinates and scales them to image pixels, so the same points can be
            // checked at both ratios: (100, 40) reads pixel (200, 80) at ratio 2.
            auto at = [&](int x, int y) { return image.pixelColor(int(x * dpr), int(y * dpr)); };
            // Just inside the corners of the card's box (it starts at 8, 8).
            EXPECT_EQ(near(at(9, 9), OrvatColors::pageBackground), c.topLeftRounded);
            // The card is 200 wide with a margin of 8, so its box covers x from 8 to 191 and 190
            // lies just inside the right edge. The comparison with a bool also demands that a
            // square corner does not show the page colour.
            EXPECT_EQ(near(at(190, 9), OrvatColors::pageBackground), c.topRightRounded);
            EXPECT_TRUE(near(at(100, 8), OrvatColors::outline)) << "the border over the row";
            EXPECT_TRUE(near(at(100, 40), Qt::red)) << "the row inside";
            EXPECT_TRUE(near(at(3, 3), OrvatColors::pageBackground)) << "the margin";
        }
    }
}

TEST_F(MineKit, ACardInACardClipsToTheOuterCardsWhite)
{
    MineSectionCardStyle inner;
    // No padding on the inner card, so its row would cover the corner pixel if it were not
    // clipped. The outer card keeps its default padding, which sets the nested corner well inside
    // the outer one.
    inner.padding = QMargins();
    auto *nested = new MineSectionCard({block(Qt::red, 40)}, inner);
    auto *outer = new MineSectionCard({nested});
    Backdrop backdrop(outer, 200);
    const QImage image = test::renderWidget(backdrop, 2);
    // mapTo gives the point in the backdrop's coordinates, and doubling it below matches the image
    // rendered at ratio 2. The surface colour is compared exactly rather than with near, so that a
    // similar page colour cannot pass.
    const QPoint corner = nested->mapTo(&backdrop, QPoint(1, 1));
    EXPECT_EQ(image.pixelColor(corner * 2), OrvatColors::surface)
        << "not the page colour behind the outer card";
    const QPoint inside = nested->mapTo(&backdrop, QPoint(100, 20));
    EXPECT_TRUE(near(image.pixelColor(inside * 2), Qt::red));
}

TEST_F(MineKit, TheDividerIsOnePixelIndentedFromTheStartEdge)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        auto *divider = new MineCardDivider;
        divider->setLayoutDirection(direction);
        Backdrop backdrop(divider, 100);
        EXPECT_EQ(divider->height(), 1);
        const QImage image = test::renderWidget(backdrop, 1);
        // Counts pixels from the start edge in both directions. Right to left, the start is x = 99
        // and the step is -1, so 17 steps in is x = 82, still background, and 18 steps in is x =
        // 81, the first pixel of the line.
        const int start = direction == Qt::LeftToRight ? 0 : 99;
        const int step = direction == Qt::LeftToRight ? 1 : -1;
        EXPECT_EQ(image.pixelColor(start + 17 * step, 0), OrvatColors::pageBackground);
        EXPECT_EQ(image.pixelColor(start + 18 * step, 0), OrvatColors::outline);
        EXPECT_EQ(image.pixelColor(start + 99 * step, 0), OrvatColors::outline);
    }
}

TEST_F(MineKit, TheScaffoldFramesTitleBodyAndBottom)
{
    auto *body = block(Qt::green, 10);
    // block() fixes the height by setting the minimum and maximum together. Raising the maximum
    // again lets the body grow, and without that it could not fill the space down to the bar.
    body->setMinimumHeight(10);
    body->setMaximumHeight(QWIDGETSIZE_MAX);
    body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *bottom = block(Qt::blue, 40);
    MineDetailScaffold scaffold(QStringLiteral("帮助与反馈"), body, bottom,
                                QMargins(16, 8, 16, 12));
    scaffold.resize(390, 700);
    scaffold.show();
    test::drainEvents();
    EXPECT_EQ(scaffold.appBar()->title(), QStringLiteral("帮助与反馈"));
    EXPECT_EQ(scaffold.appBar()->geometry().top(), 0);
    EXPECT_EQ(body->geometry().top(), OrvatSecondaryAppBar::preferredHeight);
    // The bottom widget sits in a parent of its own, so its geometry is relative to that and has
    // to be shifted by the parent's position. With a height of 700, a lower margin of 12 and 40
    // for the widget, the top is expected at 648.
    const QRect bar = bottom->geometry().translated(bottom->parentWidget()->pos());
    EXPECT_EQ(bar, QRect(16, 700 - 12 - 40, 390 - 32, 40));
    EXPECT_EQ(body->geometry().bottom() + 1, bottom->parentWidget()->geometry().top())
        << "the body fills what the bar leaves";
    EXPECT_EQ(scaffold.palette().color(QPalette::Window), OrvatColors::pageBackground);
    test::saveSnapshots(scaffold, QStringLiteral("mine_detail_scaffold"));
}

// The back button closes the page the scaffold is in: a page of a router, or
// a page route over the window.
TEST_F(MineKit, BackClosesTheScaffoldsPageWhereverItWasOpened)
{
    // Empty until the route's builder runs, and empty again once the page is deleted, so the wait
    // below can test it at any moment without touching a dead page.
    QPointer<MineDetailScaffold> routed;
    RouterConfig config;
    config.initialLocation = QStringLiteral("/home");
    config.routes = {
        Route{.path = QStringLiteral("/home"),
              .builder = [](const RouteState &) { return new QLabel(QStringLiteral("首页")); }},
        Route{.path = QStringLiteral("/mine/help"),
              .builder =
                  [&routed](const RouteState &) {
                      routed = new MineDetailScaffold(QStringLiteral("帮助与反馈"), new QLabel);
                      return routed.data();
                  }},
    };
    // Declared before the window so that it is destroyed after it: the overlay inside the window
    // holds a pointer to this clock.
    VirtualClock clock;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *router = new Router(std::move(config), &window);
    auto *view = new RouterView(router);
    layout->addWidget(view);
    setOverlayClock(view->overlay(), &clock);
    window.resize(390, 700);
    window.show();
    test::drainEvents();

    test::TaskProbe<std::any> pushing(router->push(QStringLiteral("/mine/help")));
    ASSERT_TRUE(test::waitUntil([&] { return routed && routed->isVisible(); }));
    // The test's own handler only counts. The return to /home therefore comes from the scaffold,
    // which sends the signal once and closes its page as well.
    int backs = 0;
    QObject::connect(routed, &MineDetailScaffold::backRequested, [&] { ++backs; });
    QTest::mouseClick(routed->appBar()->backButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return router->location() == QStringLiteral("/home"); }));
    EXPECT_EQ(backs, 1);

    // This page is pushed over the router's top page and not through a route, so closing it must
    // finish the pushing task and leave the location at /home.
    QPointer<MineDetailScaffold> plain = new MineDetailScaffold(QStringLiteral("帮助"), new QLabel);
    test::TaskProbe<void> showing(pushPageOver(router->rootNavigator()->topPage(), plain));
    ASSERT_TRUE(test::waitUntil([&] { return plain && plain->isVisible(); }));
    QTest::mouseClick(plain->appBar()->backButton(), Qt::LeftButton);
    // The overlay runs on the virtual clock, which has to be moved by hand. It is stepped past the
    // closing before the test waits for the task to end.
    clock.advance(std::chrono::milliseconds(400));
    ASSERT_TRUE(test::waitUntil([&] { return showing.done(); }));
    EXPECT_EQ(router->location(), QStringLiteral("/home")) << "the router below is untouched";
}

} // namespace
} // namespace orvat
