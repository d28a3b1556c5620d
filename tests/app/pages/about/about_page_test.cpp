// The about page: the version row as the platform reports the package, its
// five taps, the agreements and the licence page that names the version.
#include "app/components/diagnostics/environment_diagnostic_trigger.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/pages/about/about_page.h"
#include "app/pages/about/installed_app_version.h"
#include "app/pages/about/open_source_licences_page.h"
#include "app/services/diagnostics/environment_badge_state.h"
#include "framework/async/spawn.h"
#include "framework/plugins/package_info.h"
#include "framework/routing/router.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/label_page.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// Opens the about page inside a routed test screen with a faked package plug-in, then checks it by
// clicking and by advancing the screen in steps of time. The fake's values and failure are set
// before the page is built and opened, so its first read already meets them. The version arrives
// asynchronously, so a page test waits for the row to leave its loading text before it taps or
// compares. From there the checks go through the row, the router's location, the badge provider or
// the widgets found in the window. The version formatting is tested on its own, without a screen.
class AboutScreen : public RoutedPageScreen
{
public:
    explicit AboutScreen(FakePackageInfo::Values values = {}, bool packageFails = false)
    {
        engine.packageInfo().setValues(std::move(values));
        if (packageFails)
            engine.packageInfo().failNext(QString());
        // The agreements lead to plain label pages, since only the location reached matters. The
        // licence page has no route here; the tests find it by its type in the window.
        build({},
              [](ProviderContainer &) {
                  return std::vector<RouteEntry>{
                      Route{.path = QStringLiteral("/mine/about"),
                            .builder = [](const RouteState &) { return new AboutPage; }},
                      Route{.path = QStringLiteral("/legal/user-policy"), .builder = labelPage},
                      Route{.path = QStringLiteral("/legal/privacy-agreement"),
                            .builder = labelPage},
                  };
              },
              QSize(390, 800));
        open(QStringLiteral("/mine/about"), {});
        advance(400ms);
    }

    AboutPage *about() const { return page<AboutPage>(); }
    // True means only that loading has ended. The text for an unavailable version counts as well,
    // so a caller still has to compare the text. The page is checked first because it may not be
    // up yet.
    bool waitForVersion()
    {
        return waitFor([this] {
            settle();
            return about() && about()->versionText() != AboutPage::loadingText();
        });
    }
};

// The guarded pointer is taken by value, so the coroutine keeps its own copy after the caller's
// expression ends, and a router destroyed in the meantime reads as null.
QCoro::Task<> popTop(QPointer<Router> router)
{
    if (router)
        co_await router->pop();
}

// Clicks the centre in the widget's own coordinates. The widget must not be null, which is why the
// tests assert on a lookup before tapping its result.
void tap(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

TEST(InstalledAppVersion, TheBuildNumberFollowsInBracketsWhenThereIsOne)
{
    // The second case covers trimming on both sides: " 1.0.3 " loses its spaces, and a build of
    // two spaces counts as none, so no empty brackets appear.
    const struct
    {
        const char *version;
        const char *build;
        const char *shown;
    } cases[] = {
        {"1.0.3", "12", "1.0.3 (12)"},
        {" 1.0.3 ", "  ", "1.0.3"},
        {"2.1.0", "", "2.1.0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        PackageDetails details;
        details.version = QString::fromUtf8(c.version);
        details.buildNumber = QString::fromUtf8(c.build);
        EXPECT_EQ(installedAppVersionText(details), QString::fromUtf8(c.shown));
    }
    // A build number alone is not enough: with a blank version the function throws instead of
    // returning " (12)".
    PackageDetails blank;
    blank.version = QStringLiteral("   ");
    blank.buildNumber = QStringLiteral("12");
    EXPECT_ANY_THROW(installedAppVersionText(blank));
}

TEST(AboutPage, TheVersionRowShowsWhatThePlatformReports)
{
    // The last two cases reach the same text by different ways: a blank version that cannot be
    // formatted, and a plug-in call that fails.
    const struct
    {
        const char *what;
        FakePackageInfo::Values values;
        bool fails;
        QString shown;
    } cases[] = {
        {"version and build",
         {.version = QStringLiteral("1.0.3"), .buildNumber = QStringLiteral("12")},
         false, QStringLiteral("1.0.3 (12)")},
        {"no build number", {.version = QStringLiteral("1.0.3"), .buildNumber = QString()}, false,
         QStringLiteral("1.0.3")},
        {"a blank version", {.version = QStringLiteral(" "), .buildNumber = QStringLiteral("12")},
         false, QStringLiteral("版本信息暂不可用")},
        {"the plug-in fails", {}, true, QStringLiteral("版本信息暂不可用")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new screen for each case, because values and failure can only be given to the
        // constructor.
        AboutScreen screen(c.values, c.fails);
        ASSERT_TRUE(screen.waitForVersion());
        EXPECT_EQ(screen.about()->versionText(), c.shown);
        MineSettingRow *version = screen.about()->row(QStringLiteral("当前版本"));
        ASSERT_NE(version, nullptr);
        EXPECT_FALSE(version->isTappable());
        EXPECT_FALSE(version->showsChevron());
        // The accessible name joins label and version with one space, for example "当前版本 1.0.3
        // (12)".
        EXPECT_EQ(QAccessible::queryAccessibleInterface(screen.about()->versionTrigger())
                      ->text(QAccessible::Name),
                  QStringLiteral("当前版本 ") + c.shown);

        // The licence page names the application and the version the row shows.
        screen.about()->openLicences();
        screen.advance(400ms);
        auto *licences = screen.window().findChild<OpenSourceLicencesPage *>();
        ASSERT_NE(licences, nullptr);
        EXPECT_EQ(licences->appName(), QStringLiteral("Sorvane"));
        // This holds for the failing cases too: the licence page then repeats the unavailable
        // text.
        EXPECT_EQ(licences->versionLabel()->text(), c.shown);
    }
}

TEST(AboutPage, FiveTapsWithinThreeSecondsSwitchTheBadgeOn)
{
    AboutScreen screen;
    ASSERT_TRUE(screen.waitForVersion());
    QWidget *row = screen.window().findChild<QWidget *>(QStringLiteral("about-version-row-background"));
    ASSERT_NE(row, nullptr);
    // Reads the provider anew at each call, so every check sees the state of that moment.
    auto badge = [&] { return screen.container().read(environmentBadgeProvider); };
    for (int i = 0; i < 4; ++i)
        tap(row);
    screen.settle();
    EXPECT_FALSE(badge()) << "four taps do nothing";
    // Just past the three-second window, so the four earlier taps no longer count.
    screen.advance(3100ms);
    tap(row);
    screen.settle();
    EXPECT_FALSE(badge()) << "the fifth came too late; it starts a new count";
    // The late tap was number one, so these four make five. Had it been dropped instead of
    // counted, they would only reach four and the badge would stay off.
    for (int i = 0; i < 4; ++i)
        tap(row);
    screen.settle();
    EXPECT_TRUE(badge());
}

TEST(AboutPage, TheRowsOpenTheAgreementsAndTheLicences)
{
    AboutScreen screen;
    ASSERT_TRUE(screen.waitForVersion());
    const struct
    {
        const char *key;
        QString location;
    } rows[] = {
        {"about-user-policy-row-background", QStringLiteral("/legal/user-policy")},
        {"about-privacy-agreement-row-background", QStringLiteral("/legal/privacy-agreement")},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.key);
        auto *row = screen.window().findChild<MineSettingRow *>(QString::fromLatin1(r.key));
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->showsChevron());
        tap(row);
        screen.advance(400ms);
        EXPECT_EQ(screen.router().location(), r.location);
        // Popping is a coroutine and the test body is not, so it is spawned and then given time to
        // finish. The next round needs the about page back on top.
        spawn(popTop(&screen.router()), QStringLiteral("test.pop"));
        screen.advance(600ms);
        EXPECT_EQ(screen.router().location(), QStringLiteral("/mine/about"));
    }
}

TEST(AboutPage, TheLicencePageListsEveryShippedComponentWithItsText)
{
    ASSERT_GE(shippedComponents().size(), 6);
    QStringList names;
    for (const ShippedComponent &component : shippedComponents()) {
        SCOPED_TRACE(component.name.toStdString());
        names.append(component.name);
        // A text that failed to be built in would come back empty or very short; 100 characters is
        // only a floor against that.
        EXPECT_GT(licenceText(component).size(), 100) << "compiled in";
    }
    for (const char *expected : {"Qt 6", "QCoro", "OpenSSL 3", "SQLite", "nlohmann/json", "libqrencode"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(expected))) << expected;

    AboutScreen screen;
    ASSERT_TRUE(screen.waitForVersion());
    auto *licences = screen.window().findChild<MineSettingRow *>(
        QStringLiteral("about-licenses-row-background"));
    ASSERT_NE(licences, nullptr);
    // No time passes between the two taps, so the second arrives before the first page has had
    // time to open fully.
    tap(licences);
    tap(licences);
    screen.advance(400ms);
    EXPECT_EQ(screen.window().findChildren<OpenSourceLicencesPage *>().size(), 1)
        << "a double tap opens one page";
    saveSnapshots(screen.window(), QStringLiteral("open_source_licences_page"));
}

TEST(AboutPage, LooksRightAtBothPixelRatios)
{
    AboutScreen screen;
    ASSERT_TRUE(screen.waitForVersion());
    saveSnapshots(screen.window(), QStringLiteral("about_page"));
}

} // namespace
