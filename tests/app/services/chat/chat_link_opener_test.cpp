/*
 * Checks how a chat link is handed to the browser: which links are turned away, how a quick second
 * tap is ignored, and how a launch that fails is reported. The fixture gives the opener a fake
 * browser and a virtual clock, so the guard time can be stepped to the millisecond and the
 * launched addresses read back. The last test takes the opener from its provider and looks at the
 * engine's URL plugin instead.
 */
#include "app/core/platform/platform_providers.h"
#include "app/services/chat/chat_link_opener.h"
#include "framework/async/virtual_clock.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

struct FakeBrowser
{
    QList<QUrl> opened;
    bool succeeds = true;
    bool throws = false;

    static QCoro::Task<bool> answer(FakeBrowser *self, QUrl url)
    {
        // Noted before the outcome is decided, so failed and throwing attempts are listed too.
        self->opened.append(url);
        if (self->throws)
            throw std::runtime_error("no browser");
        co_return self->succeeds;
    }
    ChatLinkOpener::Launcher launcher()
    {
        // The launcher captures this object, which therefore has to stay in place for as long as
        // the opener may call it.
        return [this](QUrl url) { return answer(this, std::move(url)); };
    }
};

class ChatLinkOpenerTest : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeBrowser browser;
    // Has to follow the browser and the clock, since members are initialised in order of
    // declaration.
    ChatLinkOpener opener{browser.launcher(), clock};

    ChatLinkOpenResult open(const QString &link) { return runTask(opener.open(link)); }
};

TEST_F(ChatLinkOpenerTest, OnlyWebLinksReachTheBrowser)
{
    for (const char *bad : {"javascript:alert(1)", "file:///etc/passwd", "ftp://a.example/x",
                            "sorvane://user/1", "https://a.example/\u202Eexe", ""}) {
        EXPECT_EQ(open(QString::fromUtf8(bad)), ChatLinkOpenResult::invalid) << bad;
    }
    EXPECT_TRUE(browser.opened.isEmpty());
    // An invalid link does not use up the guard.
    EXPECT_EQ(open(QStringLiteral("www.a.example/x")), ChatLinkOpenResult::opened);
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://www.a.example/x"))});
}

TEST_F(ChatLinkOpenerTest, ASecondTapWithinHalfASecondIsIgnored)
{
    EXPECT_EQ(open(QStringLiteral("https://a.example")), ChatLinkOpenResult::opened);
    advanceClock(*clock, 499ms);
    EXPECT_EQ(open(QStringLiteral("https://b.example")), ChatLinkOpenResult::ignored);
    // Completes 500 ms since the first link. The guard runs from that one: had the ignored tap
    // restarted it, this third tap would be ignored as well.
    advanceClock(*clock, 1ms);
    EXPECT_EQ(open(QStringLiteral("https://b.example")), ChatLinkOpenResult::opened);
    EXPECT_EQ(browser.opened.size(), 2);
}

TEST_F(ChatLinkOpenerTest, ABrowserThatOpensNothingOrFailsIsAFailure)
{
    browser.succeeds = false;
    EXPECT_EQ(open(QStringLiteral("https://a.example")), ChatLinkOpenResult::failed);
    // Steps past the guard, so the second attempt cannot come back as ignored and really reaches
    // the throwing browser.
    advanceClock(*clock, 500ms);
    browser.throws = true;
    EXPECT_EQ(open(QStringLiteral("https://a.example")), ChatLinkOpenResult::failed);
}

TEST(ChatLinkOpenerProvider, LaunchesThroughTheUrlPlugin)
{
    TestEngine engine;
    const auto clock = std::make_shared<VirtualClock>();
    ProviderContainer container({engineMessengerProvider.overrideWithValue(engine.messenger()),
                                 clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))});
    const auto opener = container.read(chatLinkOpenerProvider);
    EXPECT_EQ(runTask(opener->open(QStringLiteral("https://a.example/p?q=1"),
                                   ChatLinkOpenMode::externalApplication)),
              ChatLinkOpenResult::opened);
    EXPECT_EQ(engine.urlLauncher().launched(),
              QStringList{QStringLiteral("https://a.example/p?q=1")});

    engine.urlLauncher().setLaunchSucceeds(false);
    advanceClock(*clock, 500ms);
    EXPECT_EQ(runTask(opener->open(QStringLiteral("https://a.example/"))),
              ChatLinkOpenResult::failed);
}

} // namespace
