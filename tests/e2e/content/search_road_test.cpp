// Search through the real app and a real stand-in: signed in as the complete
// account, home's search button opens the entry; "旅行" lists "相关UP主" and
// "精彩内容"; a content result opens its post, which is reported; the report
// page's "举报记录" then shows it in "我的举报" as "处理中", in front of the report
// page, which comes back after. Runs after the mine road, in its home and world.
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

// Walks one long path through the app, where each step looks up a widget by object name, class or
// text, asserts that it was found and acts on it to reach the next. The lookups give null while
// nothing matches, so the driver can repeat them until the page has caught up. A fatal assertion
// guards each pointer before it is used, so the first missing widget ends the test instead of
// crashing it. The order matters: the report must be filed before the list of reports can show it.
class SearchRoad : public RoadTest
{
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped())
            return;
        startStandin();
        startClient();
    }

    // Compares the exact class name, so an object of a derived class with its own meta-object does
    // not match. `matches` runs last, only on visible widgets of that class.
    QWidget *visible(const char *className, const std::function<bool(QWidget *)> &matches) const
    {
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            if (qstrcmp(widget->metaObject()->className(), className) == 0 && widget->isVisible() &&
                matches(widget))
                return widget;
        }
        return nullptr;
    }

    QWidget *anyNamed(const QString &text) const
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            for (QWidget *widget : top->findChildren<QWidget *>()) {
                if (widget->isVisible() && widget->accessibleName().contains(text))
                    return widget;
            }
        }
        return nullptr;
    }
};

TEST_F(SearchRoad, ATravelResultIsReportedAndTheReportIsListed)
{
    QWidget *search = reachOnTab(0, [&] { return driver->named(QStringLiteral("home-search")); });
    ASSERT_NE(search, nullptr) << standin->output().toStdString();
    // The cast passes null through, so the assertion below covers both a field that never appears
    // and a widget of another type.
    auto *field = qobject_cast<QLineEdit *>(
        driver->clickUntil(search, [&] { return driver->named(QStringLiteral("search-field")); }));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(driver->waitUntil([&] {
        return driver->named(QStringLiteral("search-hot-0")) != nullptr;
    })) << "the hot keywords show";
    driver->type(field, QStringLiteral("旅行"));
    QTest::keyClick(field, Qt::Key_Return);

    ASSERT_NE(driver->waitFor([&] { return driver->buttonWithText(QStringLiteral("查看全部")); }),
              nullptr)
        << "the overview shows its creators\n"
        << standin->output().toStdString();
    driver->snapshot(QStringLiteral("search_results"));
    // The creators fill the first screen of "综合": the contents have a tab.
    QWidget *contents = driver->buttonWithText(QStringLiteral("内容"));
    ASSERT_NE(contents, nullptr);
    driver->click(contents);
    // A card without an accessible name is passed over, and the lookup goes on until a named one
    // shows.
    QWidget *content = driver->waitFor([&] {
        return visible("orvat::SearchContentCard",
                       [](QWidget *w) { return !w->accessibleName().isEmpty(); });
    });
    ASSERT_NE(content, nullptr) << "a content result shows";
    // A widget scrolled out of its viewport still counts as visible in Qt, so finding the card
    // does not mean that a click can land on it.
    driver->scrollIntoView(content);

    QWidget *more = driver->clickUntil(
        content, [&] { return driver->named(QStringLiteral("post_detail_more")); });
    ASSERT_NE(more, nullptr) << "the post opens";
    QWidget *report = driver->clickUntil(
        more, [&] { return WindowDriver::buttonAnywhere(QStringLiteral("举报内容")); });
    ASSERT_NE(report, nullptr);
    driver->click(report);
    QWidget *reason = driver->waitFor(
        [&] { return WindowDriver::anywhere(QStringLiteral("report-reason-spam")); });
    ASSERT_NE(reason, nullptr) << "the report page opens";
    driver->click(reason);
    QWidget *submit = WindowDriver::anywhere(QStringLiteral("report-submit"));
    ASSERT_NE(submit, nullptr);
    driver->click(submit);
    // Here the wait ends on a null lookup: the page going away is the sign that the report went
    // through.
    ASSERT_TRUE(driver->waitUntil([&] {
        return WindowDriver::anywhere(QStringLiteral("report_target_page")) == nullptr;
    })) << "the report is filed\n"
        << standin->output().toStdString();

    // "举报记录" of the report page opens "我的举报" in front of it.
    more = driver->waitFor([&] { return driver->named(QStringLiteral("post_detail_more")); });
    ASSERT_NE(more, nullptr);
    report = driver->clickUntil(
        more, [&] { return WindowDriver::buttonAnywhere(QStringLiteral("举报内容")); });
    ASSERT_NE(report, nullptr);
    driver->click(report);
    QWidget *records =
        driver->waitFor([&] { return driver->named(QStringLiteral("report-records")); });
    ASSERT_NE(records, nullptr) << "the report page offers its records";
    // A record without "处理中" in its description counts as not found, so the row's presence alone
    // does not end the wait.
    QWidget *row = driver->clickUntil(records, [&] {
        QWidget *record = driver->named(QStringLiteral("my-reports-record"));
        return record && record->accessibleDescription().contains(QStringLiteral("处理中"))
                   ? record
                   : nullptr;
    });
    ASSERT_NE(row, nullptr) << "my reports show the report in front\n"
                            << standin->output().toStdString();
    // This gives the last wait its meaning: if the button could still be found here, that wait
    // would pass even if Escape did nothing.
    EXPECT_EQ(driver->named(QStringLiteral("report-records")), nullptr)
        << "the report page steps aside";
    driver->snapshot(QStringLiteral("search_my_reports"));

    // No widget may hold the focus at this point, and the key then goes to the window itself.
    QWidget *focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : window.get(), Qt::Key_Escape);
    ASSERT_NE(driver->waitFor([&] { return driver->named(QStringLiteral("report-records")); }),
              nullptr)
        << "back returns to the report page";
}

} // namespace
