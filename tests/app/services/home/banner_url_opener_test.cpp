#include "app/core/platform/platform_providers.h"
#include "app/services/home/banner_url_opener.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace orvat;
using namespace orvat::test;

namespace {

struct FakeBrowser
{
    QList<QUrl> opened;
    bool succeeds = true;
    bool throws = false;

    static QCoro::Task<bool> answer(FakeBrowser *self, QUrl url)
    {
        self->opened.append(url);
        if (self->throws)
            throw std::runtime_error("no browser");
        co_return self->succeeds;
    }
    BannerUrlOpener::Launcher launcher()
    {
        return [this](QUrl url) { return answer(this, std::move(url)); };
    }
};

struct Case
{
    const char *link; // nullptr: no link at all
    bool opens;
};

// Every refused link is refused before the browser is asked.
void expectTable(const QString &domain, std::initializer_list<Case> cases)
{
    for (const Case &c : cases) {
        FakeBrowser browser;
        BannerUrlOpener opener(browser.launcher(), domain);
        const std::optional<QString> link =
            c.link ? std::optional<QString>(QString::fromUtf8(c.link)) : std::nullopt;
        EXPECT_EQ(runTask(opener.open(link)), c.opens) << (c.link ? c.link : "(none)");
        EXPECT_EQ(browser.opened.size(), c.opens ? 1 : 0) << (c.link ? c.link : "(none)");
    }
}

TEST(BannerUrlOpener, TheProductionDomainAndItsSubdomainsOnHttpsOnly)
{
    const QString domain = BannerUrlOpener::ownDomainFor(
        QStringLiteral("https://api.sorvane.example"), QStringLiteral("https://www.sorvane.example"));
    ASSERT_EQ(domain, QStringLiteral("sorvane.example"));
    expectTable(domain, {
                            {"https://sorvane.example/events/spring", true},
                            {"  https://sorvane.example/events/spring  ", true},
                            {"https://sorvane.example:443/events/spring", true},
                            {"https://www.sorvane.example/a?b=1#c", true},
                            {"https://a.b.sorvane.example/deep", true},
                            {"HTTPS://Events.SORVANE.example/x", true},
                            {"https://sorvane.example:8443/events/spring", false},
                            {"http://sorvane.example/events/spring", false},
                            {"https://someone@sorvane.example/events/spring", false},
                            {"https://someone:secret@sorvane.example/", false},
                            {"https://evilsorvane.example/events/spring", false},
                            {"https://sorvane.example.evil.example/", false},
                            {"https://sorvane.examples/", false},
                            {"https://127.0.0.1:28631/", false},
                            {"//sorvane.example/relative", false},
                            {"sorvane.example/no-scheme", false},
                            {"javascript:alert(1)", false},
                            {"https://sorvane.example/bad path", false},
                            {"", false},
                            {"   ", false},
                            {nullptr, false},
                        });
}

TEST(BannerUrlOpener, ALocalBuildOpensTheStandInsLoopbackHostAsItIs)
{
    const QString domain = BannerUrlOpener::ownDomainFor(QStringLiteral("http://127.0.0.1:28631"),
                                                         QStringLiteral("http://127.0.0.1:28631"));
    ASSERT_EQ(domain, QStringLiteral("127.0.0.1"));
    expectTable(domain, {
                            {"http://127.0.0.1:28631/banner/spring.html", true},
                            {"https://127.0.0.1/banner", true},
                            {"http://user@127.0.0.1:28631/banner", false},
                            {"http://localhost:28631/banner", false},
                            {"https://sorvane.example/events/spring", false},
                            {"http://127.0.0.10:28631/", false},
                            {"", false},
                        });
}

TEST(BannerUrlOpener, ABrowserThatOpensNothingOrThrowsAnswersFalse)
{
    FakeBrowser browser;
    BannerUrlOpener opener(browser.launcher(), QStringLiteral("sorvane.example"));
    const QString link = QStringLiteral("https://sorvane.example/x");
    browser.succeeds = false;
    EXPECT_FALSE(runTask(opener.open(link)));
    browser.throws = true;
    EXPECT_FALSE(runTask(opener.open(link)));
    EXPECT_EQ(browser.opened.size(), 2);
    // Without a domain to match nothing leaves the app.
    BannerUrlOpener nowhere(browser.launcher(), QString());
    EXPECT_FALSE(runTask(nowhere.open(link)));
    EXPECT_EQ(browser.opened.size(), 2);
}

TEST(BannerUrlOpenerProvider, LaunchesTheBuildsOwnLinksThroughTheUrlPlugin)
{
    TestEngine engine;
    ProviderContainer container({engineMessengerProvider.overrideWithValue(engine.messenger())});
    const auto opener = container.read(bannerUrlOpenerProvider);
    EXPECT_EQ(opener->ownDomain(), BannerUrlOpener::currentOwnDomain());
    ASSERT_FALSE(opener->ownDomain().isEmpty());
    const QString link = QStringLiteral("https://%1/events?id=1").arg(opener->ownDomain());
    EXPECT_TRUE(runTask(opener->open(link)));
    EXPECT_EQ(engine.urlLauncher().launched(), QStringList{link});
    EXPECT_FALSE(runTask(opener->open(QStringLiteral("https://elsewhere.example/"))));
    engine.urlLauncher().setLaunchSucceeds(false);
    EXPECT_FALSE(runTask(opener->open(link)));
}

} // namespace
