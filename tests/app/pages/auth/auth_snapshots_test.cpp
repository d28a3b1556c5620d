/*
 * Walks the auth and onboarding pages through one wide and one narrow window and saves a picture
 * of each. For every size a new screen is built on the same world, then each location is opened,
 * waited for, given some input where the page has a state worth showing, and saved. The pictures
 * are not compared with anything; the test fails only when a page does not get ready or the
 * double-scale file is absent.
 */
#include "app/api/auth/auth_route_args.h"
#include "app/components/auth/auth_agreement.h"
#include "app/components/auth/auth_line_field.h"
#include "app/pages/auth/login_page.h"
#include "app/pages/onboarding/complete_profile_page.h"
#include "app/pages/onboarding/select_interests_page.h"
#include "auth_screen.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/viewmodels/onboarding/onboarding_world.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Each signed-out and onboarding page in the main window's design frame, as
// PNGs at scale 1 and 2 for a person to look at.
TEST(AuthSnapshots, EveryPageRendersInTheMainWindow)
{
    OnboardingWorld world;
    // Set up before any screen exists, so the interests page finds its categories whenever it
    // asks. Ids 1 to 5 belong to the first category and 6 to 9 to the second.
    world.auth.server.on("GET", QStringLiteral("/api/v1/interest-categories"),
                         FakeReply::envelope(json::array({{{"code", "life"},
                                                           {"name", "生活方式"},
                                                           {"interests",
                                                            {{{"id", 1}, {"name", "美食探店"}},
                                                             {{"id", 2}, {"name", "咖啡"}},
                                                             {{"id", 3}, {"name", "城市漫步"}},
                                                             {{"id", 4}, {"name", "露营"}},
                                                             {{"id", 5}, {"name", "摄影"}}}}},
                                                          {{"code", "sport"},
                                                           {"name", "运动健身"},
                                                           {"interests",
                                                            {{{"id", 6}, {"name", "跑步"}},
                                                             {{"id", 7}, {"name", "羽毛球"}},
                                                             {{"id", 8}, {"name", "骑行"}},
                                                             {{"id", 9}, {"name", "瑜伽"}}}}}})));
    struct Case
    {
        // Serves both as the trace label and as the start of the picture's file name.
        const char *name;
        QString location;
        std::any extra;
    };
    // Only the password set-up and phone binding rows carry `extra`, because their route builders
    // throw without arguments of the right type. Their short token values just fill the field.
    const Case cases[] = {
        {"login", QStringLiteral("/login"), {}},
        {"register", QStringLiteral("/register"), {}},
        {"find_password", QStringLiteral("/find-password"), {}},
        {"password_setup", QStringLiteral("/password-setup"),
         PasswordSetupArgs{QStringLiteral("t"), {}}},
        {"reset_password", QStringLiteral("/reset-password"), {}},
        {"provider_phone_binding", QStringLiteral("/provider-phone-binding"),
         ProviderPhoneBindingArgs{QStringLiteral("s"), {}}},
        {"onboarding_profile", QStringLiteral("/onboarding/profile"), {}},
        {"onboarding_interests", QStringLiteral("/onboarding/interests"), {}},
    };
    for (const QSize size : {QSize(1280, 820), QSize(390, 760)}) {
        AuthScreen screen(world.auth, size);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            screen.router().go(c.location, c.extra);
            // Ready means a visible top page and no reply still held by the server. The null check
            // comes first because there may be no top page yet. A failed ASSERT ends the whole
            // test, not just this case.
            ASSERT_TRUE(screen.waitUntil([&] {
                QWidget *top = screen.topPage();
                return top && top->isVisible() && !world.auth.server.heldCount();
            }));
            screen.settle();
            // top<T>() is null for other pages, so each of these blocks runs only for its own
            // page.
            if (auto *login = screen.top<LoginPage>()) {
                login->phoneField()->setText(QStringLiteral("13800138000"));
                login->setAgreement(true);
            }
            if (auto *interests = screen.top<SelectInterestsPage>()) {
                // The chip lookup gives null until the chip exists, so its presence shows that the
                // categories have arrived.
                ASSERT_TRUE(screen.waitUntil(
                    [&] { return interests->chip(QStringLiteral("1")) != nullptr; }));
                // Picks from both categories: 1 and 3 from the first, 7 from the second.
                for (const char *id : {"1", "3", "7"})
                    world.viewModel().toggleInterest(QString::fromLatin1(id));
            }
            if (auto *profile = screen.top<CompleteProfilePage>()) {
                // The picture should show the form at rest, not in its busy state.
                ASSERT_TRUE(screen.waitUntil([&] { return !profile->isBusy(); }));
            }
            // Lets the input given above reach the widgets before the window is saved.
            screen.settle();
            const QString name =
                QString::fromLatin1(c.name) + QLatin1Char('_') + QString::number(size.width());
            const QString folder = saveSnapshots(screen.window(), name);
            EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(name + QStringLiteral("@2x.png"))));
        }
    }
}

} // namespace
