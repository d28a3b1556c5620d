// The stand-in for a list without rows: a spinner, then a line with an
// optional "重试" that a click and an assistive tool's press both reach.

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/paged_list/orvat_list_status.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

TEST(OrvatListStatusTest, LoadingShowsNoLineAndAFailureOffersARetryThatEveryPressReaches)
{
    // The first name goes to the text line and the second to the button; the lookups below depend
    // on that.
    OrvatListStatus status(QStringLiteral("list_state"), QStringLiteral("list_retry"));
    status.resize(360, 240);
    // isVisible() is true only when the parents are shown too, so without this the visibility
    // checks would fail for the wrong reason.
    status.show();
    auto *line = status.findChild<QLabel *>(QStringLiteral("list_state"));
    QPushButton *retry = status.retryButton();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(retry->objectName(), QStringLiteral("list_retry"));
    EXPECT_TRUE(status.text().isEmpty());
    EXPECT_FALSE(retry->isVisible());

    status.showText(QStringLiteral("加载失败"), true);
    EXPECT_EQ(status.text(), QStringLiteral("加载失败"));
    EXPECT_EQ(line->accessibleName(), QStringLiteral("加载失败"));
    ASSERT_TRUE(retry->isVisible());
    // One spy counts both routes, the click and the accessible press, hence the 2 expected below.
    QSignalSpy retried(&status, &OrvatListStatus::retryRequested);
    retry->click();
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(retry);
    ASSERT_NE(button, nullptr);
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(retried.count(), 2);

    // Leaving out the second argument must also take away the retry button that the failure above
    // had put up.
    status.showText(QStringLiteral("没有内容"));
    EXPECT_FALSE(retry->isVisible()) << "an empty list has nothing to retry";
    status.showLoading();
    EXPECT_TRUE(status.text().isEmpty());
    auto *spinner = status.findChild<OrvatImageSpinner *>();
    ASSERT_NE(spinner, nullptr);
    ASSERT_TRUE(spinner->isVisible());
    // The 360 by 240 given to the widget at the start leaves ample room, so a smaller spinner
    // would come from the layout itself.
    EXPECT_GE(spinner->width(), 28) << "a spinner laid out without room turns unseen";
    EXPECT_GE(spinner->height(), 28);
}

} // namespace
