// The login devices page: this computer by its system's own name, and
// nothing Apple-specific on a Linux desktop.
#include "app/components/mine/mine_setting_row.h"
#include "app/pages/login_devices/login_device_management_page.h"
#include "framework/async/spawn.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QSysInfo>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// A routed window with a single settings route, over which push() lays the devices page. The label
// stands for the page the user came from, so a test can tell whether it is covered or back again.
class DevicesScreen : public RoutedPageScreen
{
public:
    DevicesScreen()
    {
        build({},
              [](ProviderContainer &) {
                  return std::vector<RouteEntry>{
                      Route{.path = QStringLiteral("/settings"),
                            .builder = [](const RouteState &) {
                                auto *label = new QLabel(QStringLiteral("账号与安全"));
                                label->setObjectName(QStringLiteral("settings-under"));
                                return label;
                            }},
                  };
              },
              QSize(390, 760));
        // The settings route has to be open before push() is called, since push() looks up that
        // route's label.
        open(QStringLiteral("/settings"), {});
        advance(400ms);
    }

    LoginDeviceManagementPage *devices() const { return page<LoginDeviceManagementPage>(); }

    void push()
    {
        auto *under = window().findChild<QLabel *>(QStringLiteral("settings-under"));
        // The push is spawned and not awaited: the test has to go on while the page is open.
        // Advancing by 400 ms then brings the page into place.
        spawn(pushLoginDeviceManagementPage(under), QStringLiteral("test.push"));
        advance(400ms);
    }
};

QStringList shownTexts(QWidget &root)
{
    QStringList out;
    // isVisibleTo() judges visibility relative to `root`, so labels hidden somewhere below it are
    // left out whether or not the window itself is on screen.
    for (QLabel *label : root.findChildren<QLabel *>())
        if (label->isVisibleTo(&root))
            out << label->text();
    return out;
}

TEST(LoginDeviceManagementPage, ShowsThisComputerByItsSystemsName)
{
    DevicesScreen screen;
    screen.push();
    LoginDeviceManagementPage *page = screen.devices();
    ASSERT_NE(page, nullptr);

    MineSettingRow *row = page->currentDeviceRow();
    EXPECT_EQ(row->objectName(), QStringLiteral("login-device-current"));
    EXPECT_EQ(row->title(), QStringLiteral("当前电脑"));
    // The expected text is built from the same system call, so the test holds on any distribution
    // it runs on.
    EXPECT_EQ(row->subtitle(), QSysInfo::prettyProductName() + QStringLiteral(" · 当前在线"));
    EXPECT_FALSE(row->isTappable()) << "the page offers no actions";
    EXPECT_FALSE(row->showsChevron());

    const QStringList texts = shownTexts(*page);
    for (const char *expected : {"当前设备", "其他登录设备", "暂无其他登录设备", "在线"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    // Goes through all the shown labels instead of a known few, so a mention anywhere on the page
    // is caught and named in the failure.
    for (const QString &text : texts)
        EXPECT_FALSE(text.contains(QStringLiteral("Mac"))) << text.toStdString();

    for (const char *key : {"login-device-page-background", "login-device-bottom-safe-area",
                            "login-device-empty"})
        EXPECT_NE(page->findChild<QWidget *>(QString::fromLatin1(key)), nullptr) << key;

    // The 40 px computer tile keeps both edges inside the row's icon column.
    auto *icon = row->findChild<QWidget *>(QStringLiteral("login-device-icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->size(), QSize(40, 40));
    // geometry() is in the parent's coordinates and so is the parent's rect(), which makes the two
    // comparable. A column only 36 px wide, for example, could not contain the 40 px tile.
    EXPECT_TRUE(icon->parentWidget()->rect().contains(icon->geometry()))
        << "column " << icon->parentWidget()->width() << " px, tile at x " << icon->x();

    // The row's title is read out as its name and the subtitle as its description.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(row);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("当前电脑"));
    EXPECT_TRUE(accessible->text(QAccessible::Description).contains(QStringLiteral("当前在线")));
}

TEST(LoginDeviceManagementPage, OpensOverTheCurrentPageAndBackReturnsToIt)
{
    DevicesScreen screen;
    screen.push();
    LoginDeviceManagementPage *page = screen.devices();
    ASSERT_NE(page, nullptr);
    auto *under = screen.window().findChild<QLabel *>(QStringLiteral("settings-under"));
    // The earlier page is still alive underneath, just not visible; the same pointer is checked
    // again after going back.
    EXPECT_FALSE(under->isVisible()) << "the page covers the one it was opened from";

    auto *back = page->findChild<QAbstractButton *>(QStringLiteral("orvat_app_bar_back"));
    ASSERT_NE(back, nullptr);
    // A QPointer turns null when its object is deleted, which tells a page that is merely hidden
    // from one that is gone.
    const QPointer<LoginDeviceManagementPage> closing(page);
    QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
    screen.advance(600ms);
    // The raw pointer may still be used here because the deletion has not been dispatched yet.
    // This check must stay ahead of the posted events sent below.
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(under->isVisible());
    // The closed page is deleted later, as widgets are, not inside its click;
    // the test's own loop runs those deletions only when asked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
    EXPECT_EQ(screen.devices(), nullptr);
}

TEST(LoginDeviceManagementPage, LooksRightAtBothPixelRatios)
{
    DevicesScreen screen;
    screen.push();
    ASSERT_NE(screen.devices(), nullptr);
    // Keeps pictures to look at; the one assertion in this body is that the page opened.
    saveSnapshots(screen.window(), QStringLiteral("login_device_management_page"));
}

} // namespace
