/*
 * Drives the intro guide page with clicks, arrow keys and early teardown on a virtual clock, and
 * checks what it shows, reads out and stores. The fixture mounts the page in a ProviderScope whose
 * overrides start the completed version at 0 and send writes to a counting persistence, so tests
 * can compare the store's state with what was written. Page turns take time, so the clock has to
 * be advanced after a turn before the page is checked or turned again.
 */
#include "app/components/common/tabs/orvat_page_view.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/intro/guide_button.h"
#include "app/pages/intro/guide_canvas.h"
#include "app/pages/intro/intro_guide_page.h"
#include "app/stores/intro/intro_guide_store.h"
#include "framework/widgets/provider_scope.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QAccessible>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// Counts what reaches the stored version.
class CountingPersistence final : public IntroGuidePersistence
{
public:
    // Records the version and finishes without suspending, so a write never stays pending here.
    QCoro::Task<> writeCompletedVersion(int version) override
    {
        writes << version;
        co_return;
    }
    // Keeps duplicates: a second completion shows up as a longer list.
    QList<int> writes;
};

// The persistence is declared before the scope, so it is ready when the constructor body builds
// the overrides and outlives the scope on destruction.
class IntroGuidePageTest : public VirtualClockTest
{
protected:
    IntroGuidePageTest()
    {
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            initialIntroGuideVersionProvider.overrideWithValue(0),
            introGuidePersistenceProvider.overrideWithValue(
                std::shared_ptr<IntroGuidePersistence>(persistence)),
        });
        page = new IntroGuidePage;
        // Set before the page is mounted and shown, so that its turns follow advance() and not
        // real time.
        page->setClock(&clock);
        scope->setChild(page);
        scope->resize(390, 700);
        scope->show();
        // ASSERT macros return from the function, which a constructor does not allow; a failure
        // here is recorded and the test still runs.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(scope.get()));
        settle();
    }

    // Looks up the canvas of the page current at the moment of the call, so call it again after
    // each turn.
    GuideCanvas *shown() { return page->canvas(page->currentPage()); }
    int completedVersion()
    {
        return scope->container().read(introGuideStoreProvider).completedVersion;
    }
    // Moves forward only, one full turn per step: goTo(3) from page 1 makes two turns, and an
    // index at or below the current page does nothing. An index the page cannot reach would loop
    // forever.
    void goTo(int index)
    {
        while (page->currentPage() < index) {
            page->next();
            advance(IntroGuidePage::pageTurnDuration);
        }
    }

    std::shared_ptr<CountingPersistence> persistence = std::make_shared<CountingPersistence>();
    std::unique_ptr<ProviderScope> scope;
    IntroGuidePage *page = nullptr;
};

TEST_F(IntroGuidePageTest, FourPagesWithProgressFromTheSecondAndEnterOnTheLast)
{
    ASSERT_NE(scope->findChild<OrvatPageView *>(QStringLiteral("intro-guide-page-view")), nullptr);
    GuideCanvas *first = shown();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->showsProgress());
    EXPECT_EQ(first->actionButton()->objectName(), "intro-guide-next-0");
    EXPECT_EQ(first->actionButton()->toolTip(), "下一页");
    EXPECT_EQ(first->skipButton()->text(), "跳过");

    QTest::mouseClick(first->actionButton(), Qt::LeftButton);
    // The turn is checked at 319 ms and again at 320 ms. The index already reads 1 at the first
    // check because it follows the nearest page, not the end of the turn.
    advance(319ms);
    EXPECT_EQ(page->currentPage(), 1) << "the nearest page half-way through the turn";
    advance(1ms);
    EXPECT_TRUE(shown()->showsProgress());
    // The first page has no progress bar, so the active segment is the page index minus one: page
    // 1 lights segment 0 and page 3 lights segment 2.
    EXPECT_EQ(shown()->activeProgressSegment(), 0);

    goTo(3);
    GuideCanvas *last = shown();
    EXPECT_EQ(last->objectName(), "intro-guide-page-3");
    EXPECT_EQ(last->activeProgressSegment(), 2);
    EXPECT_EQ(last->actionButton()->objectName(), "intro-guide-enter");
    EXPECT_EQ(last->actionButton()->text(), "立即进入");
    EXPECT_NE(last->findChild<QWidget *>(QStringLiteral("intro-guide-skip-3")), nullptr);
    EXPECT_EQ(completedVersion(), 0) << "reaching the last page completes nothing";
}

TEST_F(IntroGuidePageTest, ArrowKeysTurnPagesButNeverFinish)
{
    page->setFocus();
    QTest::keyClick(page, Qt::Key_Right);
    advance(IntroGuidePage::pageTurnDuration);
    EXPECT_EQ(page->currentPage(), 1);
    QTest::keyClick(page, Qt::Key_Left);
    advance(IntroGuidePage::pageTurnDuration);
    EXPECT_EQ(page->currentPage(), 0);
    goTo(3);
    // On the last page the right arrow must neither move on nor count as entering, which is left
    // to the button.
    QTest::keyClick(page, Qt::Key_Right);
    advance(IntroGuidePage::pageTurnDuration);
    EXPECT_EQ(page->currentPage(), 3);
    EXPECT_FALSE(page->isFinishing());
}

TEST_F(IntroGuidePageTest, GoingAwayOnALaterPageBuildsNoPageOfIt)
{
    goTo(2);
    int changes = 0;
    auto *view = page->findChild<OrvatPageView *>();
    ASSERT_NE(view, nullptr);
    QObject::connect(view, &OrvatPageView::pageChanged, [&changes] { ++changes; });
    // Takes the whole widget tree down in mid-guide. The page goes with it, so the pointer is
    // cleared, and the view must not report a page change while it is being destroyed.
    scope.reset();
    page = nullptr;
    settle();
    EXPECT_EQ(changes, 0);
}

TEST_F(IntroGuidePageTest, SkippingTwiceCompletesOnce)
{
    GuideButton *skip = shown()->skipButton();
    QTest::mouseClick(skip, Qt::LeftButton);
    // Sent before settle(), so the second click arrives before the work posted by the first has
    // been run.
    QTest::mouseClick(skip, Qt::LeftButton);
    settle();
    EXPECT_EQ(completedVersion(), IntroGuideStore::currentVersion);
    // Compares the whole list: a second write would give {1, 1} and fail.
    EXPECT_EQ(persistence->writes, QList<int>{1});
}

TEST_F(IntroGuidePageTest, EnterOnTheLastPageCompletes)
{
    goTo(3);
    QTest::mouseClick(shown()->actionButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(page->isFinishing());
    EXPECT_EQ(persistence->writes, QList<int>{1});
}

// Every page at two window sizes, for a person to look at.
TEST_F(IntroGuidePageTest, Snapshots)
{
    // Without the variable the pictures go to the system's temporary directory.
    const QString dir = qEnvironmentVariable("SORVANE_TEST_OUTPUT_DIR", QDir::tempPath());
    QDir().mkpath(dir);
    for (const QSize size : {QSize(390, 700), QSize(900, 640)}) {
        scope->resize(size);
        settle();
        for (int i = 0; i < 4; ++i) {
            goTo(i);
            GuideCanvas *canvas = shown();
            ASSERT_NE(canvas, nullptr);
            EXPECT_TRUE(canvas->illustration()->isVisible());
            const QImage image = scope->grab().toImage();
            EXPECT_FALSE(image.isNull());
            image.save(QStringLiteral("%1/intro_guide_%2_%3x%4.png")
                           .arg(dir)
                           .arg(i)
                           .arg(size.width())
                           .arg(size.height()));
        }
        // goTo() cannot go back. Without this loop the second size would start on page 3, each
        // goTo(i) would do nothing, and all four pictures would show the last page.
        while (page->currentPage() > 0) {
            page->previous();
            advance(IntroGuidePage::pageTurnDuration);
        }
    }
}

} // namespace

TEST_F(IntroGuidePageTest, EachPageReadsOutItsPaintedTitleAndSubtitle)
{
    // The position in the array is the page index, so the cases must stay in page order.
    struct Case
    {
        QString title, subtitle;
    };
    const Case cases[] = {
        {QStringLiteral("欢迎闯入 Sorv的小世界"),
         QStringLiteral("尽情表达，发现属于你的同好与热爱")},
        {QStringLiteral("超多博主大佬 集结就位"), QStringLiteral("蹲喜欢的 UP 主，看新鲜一手内容")},
        {QStringLiteral("随手发帖 记录鲜活瞬间"),
         QStringLiteral("晒生活聊观点，每一种声音都被看见")},
        {QStringLiteral("同好相聚 多人畅谈空间"), QStringLiteral("和同好聊兴趣，与朋友分享日常")},
    };
    for (int i = 0; i < 4; ++i) {
        // Adds the page index to the failure messages inside the loop.
        SCOPED_TRACE(i);
        goTo(i);
        QAccessibleInterface *canvas = QAccessible::queryAccessibleInterface(shown());
        ASSERT_TRUE(canvas);
        EXPECT_EQ(canvas->text(QAccessible::Name), cases[i].title);
        EXPECT_EQ(canvas->text(QAccessible::Description), cases[i].subtitle);
        EXPECT_FALSE(canvas->state().invisible);
    }
}
