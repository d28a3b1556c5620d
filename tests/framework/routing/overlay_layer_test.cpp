/*
 * Checks how OverlayLayer places entries above a window's page and which clicks, keys and back
 * actions they take. An entry is inserted with options, offers its result as a task, and is
 * dismissed by its own content, by a click on its barrier or by the back action. The tests click
 * through the real window, send keys to the focused widget, and then look at the entry, its
 * rectangle, the focus and the clicks that reached the page. A dismissed entry resolves at once
 * but is deleted later, so events are settled before its deletion is checked.
 */
#include "framework/routing/overlay_layer.h"
#include "routing_test_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// Content that would like to be taller than the room it gets.
class TallWidget : public QWidget
{
public:
    // 1000 is more than either window height used below, 300 and 480, so the placement's limit
    // decides the height and not this hint.
    QSize sizeHint() const override { return {50, 1000}; }
};

// A window whose page is one big button, with an overlay layer above it.
class OverlayLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(400, 300);
        // A push button keeps its height by default; this lets it fill the window below the field,
        // so that clicks beside an overlay land on it.
        below->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(field);
        layout->addWidget(below, 1);
        layer = new OverlayLayer(&window);
        window.show();
        // clickAt needs the window's native handle, which exists once the window is shown. A fatal
        // failure in SetUp also keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Gives focus a known place to come back to once the overlays have closed.
        field->setFocus();
    }

    // A click the window routes to whatever is under the point, as a user's would.
    void clickAt(QPoint point)
    {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, point);
    }

    static QPushButton *fixedButton(const QString &text)
    {
        auto *button = new QPushButton(text);
        button->setFixedSize(100, 40);
        return button;
    }

    // Owns field and below once SetUp has added them to its layout, so the raw pointers are not
    // deleted by the fixture.
    QWidget window;
    QLineEdit *field = new QLineEdit;
    QPushButton *below = new QPushButton("below");
    OverlayLayer *layer = nullptr;
    // Lies on the page button but away from the centred content: a 100 by 40 button covers x 150
    // to 249 and y 130 to 169.
    const QPoint corner{10, 280};
    const QPoint centre{200, 150};
};

TEST_F(OverlayLayerTest, AModalBarrierBlocksClicksBelowAndMayDismiss)
{
    QSignalSpy belowClicked(below, &QPushButton::clicked);
    ASSERT_TRUE(below->geometry().contains(corner));

    OverlayOptions sticky = OverlayOptions::modal();
    // No trigger is left, so the barrier still swallows the click but does not close the entry.
    // Only dismiss() ends it.
    sticky.dismissOn = {};
    QPointer<OverlayEntry> entry = layer->insert(fixedButton("ok"), sticky);
    clickAt(corner);
    EXPECT_EQ(belowClicked.count(), 0);
    EXPECT_FALSE(entry->isDismissed());
    entry->dismiss();

    entry = layer->insert(fixedButton("ok"), OverlayOptions::modal());
    const auto outcome = test::watch(entry->result());
    clickAt(corner);
    EXPECT_EQ(belowClicked.count(), 0);
    EXPECT_TRUE(outcome->done);
    EXPECT_FALSE(outcome->value.has_value());

    // With the modal gone, the click reaches the page again.
    test::settleEvents();
    // The entry deletes itself after its dismissal, which the QPointer shows by becoming null.
    EXPECT_TRUE(entry.isNull());
    clickAt(corner);
    EXPECT_EQ(belowClicked.count(), 1);
}

TEST_F(OverlayLayerTest, ClicksOnTheContentStayInTheModal)
{
    auto *ok = fixedButton("ok");
    OverlayEntry *entry = layer->insert(ok, OverlayOptions::modal());
    // The entry is the context object, so the connection ends with it and the captured pointer is
    // not used afterwards.
    QObject::connect(ok, &QPushButton::clicked, entry, [entry] { entry->dismiss(QString("ok")); });
    const auto outcome = test::watch(entry->result());
    // Centred in 400 by 300: (400 - 100) / 2 = 150 and (300 - 40) / 2 = 130.
    EXPECT_EQ(layer->rectOf(ok), QRect(150, 130, 100, 40));

    // The point is (245, 150), a few pixels inside the right edge at 249. A click taken by the
    // barrier would have dismissed the entry with an empty result instead of "ok".
    clickAt(centre + QPoint(45, 0)); // on the content's own edge, not the barrier
    EXPECT_TRUE(outcome->done);
    EXPECT_EQ(resultAs<QString>(outcome->value), "ok");
}

TEST_F(OverlayLayerTest, ANoticePassesClicksThroughAndStaysOnTop)
{
    QSignalSpy belowClicked(below, &QPushButton::clicked);
    auto *notice = new QLabel("已保存");
    notice->setFixedSize(200, 100);
    QPointer<OverlayEntry> toast = layer->insert(notice, OverlayOptions::notice());
    // The click has to fall on the notice itself, or its reaching the button would prove nothing.
    ASSERT_TRUE(layer->rectOf(notice).contains(centre));
    clickAt(centre);
    EXPECT_EQ(belowClicked.count(), 1);

    // A dialog opened later still sits below the notice.
    OverlayEntry *dialog = layer->insert(fixedButton("ok"), OverlayOptions::modal());
    // Listed from bottom to top, so the dialog comes first although it was inserted last.
    EXPECT_EQ(layer->entries(), QList<OverlayEntry *>({dialog, toast.data()}));
    const QObjectList stacking = window.children();
    // Qt keeps children in stacking order with the topmost last. The parents are compared because
    // each content sits in a widget of its entry, and that is what is stacked in the window.
    EXPECT_GT(stacking.indexOf(notice->parent()), stacking.indexOf(dialog->content()->parent()));
    // The notice is higher up but is no modal, so it is passed over.
    EXPECT_EQ(layer->topModal(), dialog);
}

TEST_F(OverlayLayerTest, TheBackActionDismissesTheTopModalAndFocusComesBack)
{
    auto *firstField = new QLineEdit;
    auto *first = new QWidget;
    (new QVBoxLayout(first))->addWidget(firstField);
    QPointer<OverlayEntry> bottom = layer->insert(first, OverlayOptions::modal());
    // Inserting a modal moves the focus to the first widget inside that takes it.
    EXPECT_EQ(window.focusWidget(), firstField);

    auto *secondField = new QLineEdit;
    const auto topClosed = test::watch(layer->showModal(secondField));
    const auto bottomClosed = test::watch(bottom->result());
    EXPECT_EQ(window.focusWidget(), secondField);

    // Escape closes only the upper modal, and focus returns to where it was when that one opened.
    QTest::keyClick(secondField, Qt::Key_Escape);
    EXPECT_TRUE(topClosed->done);
    EXPECT_FALSE(bottomClosed->done);
    EXPECT_EQ(window.focusWidget(), firstField);

    // Alt+Left is the other back key. With the last modal gone, focus is back in the page's own
    // field.
    QTest::keyClick(firstField, Qt::Key_Left, Qt::AltModifier);
    EXPECT_TRUE(bottomClosed->done);
    EXPECT_EQ(window.focusWidget(), field);
}

TEST_F(OverlayLayerTest, AModalThatMustBeAnsweredSwallowsTheBackAction)
{
    OverlayOptions mustAnswer = OverlayOptions::modal();
    // Only the barrier may close this modal, so Escape and handleBack must leave it open.
    mustAnswer.dismissOn = DismissTrigger::BarrierClick;
    auto *label = new QLabel("请选择");
    OverlayEntry *entry = layer->insert(label, mustAnswer);
    const auto outcome = test::watch(entry->result());
    // Nothing inside takes focus, so the entry itself holds it.
    QWidget *focused = window.focusWidget();
    ASSERT_NE(focused, field);
    QTest::keyClick(focused, Qt::Key_Escape);
    EXPECT_FALSE(entry->isDismissed());
    // true means the back action was used up, not that something closed. While the modal is open,
    // the caller must not go on to leave the page.
    EXPECT_TRUE(layer->handleBack());
    EXPECT_FALSE(entry->isDismissed());
    clickAt(corner);
    EXPECT_TRUE(outcome->done);
    // No modal is left, so the back action is free for the page again.
    EXPECT_FALSE(layer->handleBack());
}

TEST_F(OverlayLayerTest, AModalWithADismissRuleIsAskedInsteadOfGoing)
{
    QSignalSpy belowClicked(below, &QPushButton::clicked);
    QPointer<OverlayEntry> entry = layer->insert(fixedButton("ok"), OverlayOptions::modal());
    const auto outcome = test::watch(entry->result());
    int asked = 0;
    bool allowed = false;
    // With a handler set, a click on the barrier or a back action only asks. Nothing closes unless
    // the handler calls dismiss() itself.
    entry->setDismissRequestHandler([&] {
        ++asked;
        if (allowed)
            entry->dismiss();
    });

    // Refused: the barrier click and the back action are used up, the modal stays.
    clickAt(corner);
    EXPECT_TRUE(layer->handleBack());
    // One question from the barrier click and one from the back action.
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(outcome->done);
    EXPECT_EQ(belowClicked.count(), 0);

    // Allowed: the rule itself lets it go, and a gone entry is not asked again.
    allowed = true;
    EXPECT_TRUE(layer->handleBack());
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(outcome->done);
    EXPECT_FALSE(layer->handleBack());
    EXPECT_EQ(asked, 3);

    // The content's own close never asks.
    OverlayEntry *second = layer->insert(fixedButton("ok"), OverlayOptions::modal());
    second->setDismissRequestHandler([&] { ++asked; });
    const auto secondOutcome = test::watch(second->result());
    // dismiss() called directly goes past the handler, so the count stays at 3. The handler above
    // can rely on that: its own dismiss() does not ask again.
    second->dismiss(QString("ok"));
    EXPECT_TRUE(secondOutcome->done);
    EXPECT_EQ(asked, 3);
}

TEST_F(OverlayLayerTest, TabStaysInsideTheModal)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *yes = new QPushButton("确定");
    auto *no = new QPushButton("取消");
    layout->addWidget(yes);
    layout->addWidget(no);
    layer->insert(content, OverlayOptions::modal());
    EXPECT_EQ(window.focusWidget(), yes);
    QTest::keyClick(yes, Qt::Key_Tab);
    EXPECT_EQ(window.focusWidget(), no);
    // The last button wraps round to the first, and Backtab goes the other way, so focus reaches
    // neither the field nor the button of the page below.
    QTest::keyClick(no, Qt::Key_Tab);
    EXPECT_EQ(window.focusWidget(), yes);
    QTest::keyClick(yes, Qt::Key_Backtab);
    EXPECT_EQ(window.focusWidget(), no);
}

TEST_F(OverlayLayerTest, EntriesFollowTheWindowSize)
{
    OverlayOptions sheet = OverlayOptions::modal();
    // Half the height at most: in 400 by 300 the sheet is 150 high and starts at y 150, whatever
    // its content would like.
    sheet.placement = OverlayPlacement::bottom(0.5);
    auto *sheetContent = new TallWidget;
    layer->insert(sheetContent, sheet);
    auto *notice = new QLabel("提示");
    notice->setFixedSize(100, 20);
    layer->insert(notice, OverlayOptions::notice());
    OverlayOptions inset;
    // Fills the window less 10 on each side, which makes 380 by 280 at (10, 10) for the first
    // size.
    inset.placement = OverlayPlacement::fill(QMargins(10, 10, 10, 10));
    auto *panel = new QWidget;
    layer->insert(panel, inset);

    // The first size is the one the window already has; the second shows that entries are placed
    // again after a resize.
    for (const QSize size : {QSize(400, 300), QSize(640, 480)}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        test::settleEvents();
        EXPECT_EQ(layer->rectOf(sheetContent),
                  QRect(0, size.height() / 2, size.width(), size.height() / 2));
        EXPECT_EQ(layer->rectOf(notice).center(), window.rect().center());
        EXPECT_EQ(layer->rectOf(panel), window.rect().adjusted(10, 10, -10, -10));
    }
}

TEST_F(OverlayLayerTest, OnAWideHostEntriesKeepToTheColumnUnlessTheyAskForTheWholeHost)
{
    layer->setContentColumnWidth(200);
    OverlayOptions sheet = OverlayOptions::modal();
    sheet.placement = OverlayPlacement::fill();
    auto *sheetContent = new QWidget;
    OverlayEntry *sheetEntry = layer->insert(sheetContent, sheet);
    OverlayOptions viewer = sheet;
    // The same options as the sheet except for the area, so a difference in their rectangles comes
    // from that alone.
    viewer.area = OverlayArea::WholeHost;
    auto *viewerContent = new QWidget;
    layer->insert(viewerContent, viewer);

    // The column is centred: (400 - 200) / 2 = 100 and (640 - 200) / 2 = 220. At 180 the window is
    // narrower than 200, so the column shrinks to it.
    const struct
    {
        QSize window;
        QRect column;
    } cases[] = {
        {{400, 300}, {100, 0, 200, 300}},
        {{640, 480}, {220, 0, 200, 480}},
        {{180, 300}, {0, 0, 180, 300}}, // narrower than the column: all of it
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window.width());
        window.resize(c.window);
        test::settleEvents();
        EXPECT_EQ(layer->contentArea(), c.column);
        EXPECT_EQ(layer->rectOf(sheetContent), c.column);
        EXPECT_EQ(layer->rectOf(viewerContent), window.rect());
        // The barrier of a modal in the column still covers the whole window.
        EXPECT_EQ(layer->rectOf(sheetEntry->content()->parentWidget()), window.rect());
    }
}

TEST_F(OverlayLayerTest, FindsTheLayerAndResolvesWhenTheHostGoes)
{
    // A host of its own, since the test destroys it while a modal is still open.
    auto host = std::make_unique<QWidget>();
    auto *hostLayer = new OverlayLayer(host.get());
    auto *content = new QLabel("x");
    const auto outcome = test::watch(hostLayer->showModal(content));
    EXPECT_EQ(OverlayLayer::of(content), hostLayer);
    // The lookup works from a widget on the page as well as from one inside an overlay.
    EXPECT_EQ(OverlayLayer::of(field), layer);

    host.reset();
    test::settleEvents();
    // Destroying the host resolves the open modal as empty, so whoever waits for it is not left
    // hanging.
    EXPECT_TRUE(outcome->done);
    EXPECT_FALSE(outcome->value.has_value());
}

} // namespace
} // namespace orvat
