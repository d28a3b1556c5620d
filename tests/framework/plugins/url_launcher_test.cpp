/*
 * Checks what UrlLauncher sends to its plug-in and how the answers come back: URLs travel
 * percent-encoded, invalid ones are answered with false on the spot, and a missing plug-in is an
 * exception. The engine's fake launcher records the calls and the launched URLs, which the tests
 * compare with the returned values.
 */
#include "framework/plugins/platform_exception.h"
#include "framework/plugins/url_launcher.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/thrown_by.h"

#include <gtest/gtest.h>

using namespace orvat;

TEST(UrlLauncher, AsksTheLauncherAndReportsItsAnswers)
{
    test::TestEngine engine;
    UrlLauncher launcher(engine.messenger());
    const QUrl url(QStringLiteral("https://www.sorvane.example/legal/隐私?v=1"));

    EXPECT_TRUE(test::runTask(launcher.canLaunch(url)));
    EXPECT_TRUE(test::runTask(launcher.launch(url)));
    // value(0) gives an empty string if nothing was launched, so that case fails the checks below
    // instead of reading past the end.
    const QString wire = engine.urlLauncher().launched().value(0);
    // Compared as QUrl, since the encoded text differs from what was typed; the next check looks
    // at the raw text.
    EXPECT_EQ(QUrl(wire), url);
    EXPECT_FALSE(wire.contains(QStringLiteral("隐私")))
        << "sent percent-encoded: " << wire.toStdString();

    engine.urlLauncher().setCanLaunch(false);
    engine.urlLauncher().setLaunchSucceeds(false);
    EXPECT_FALSE(test::runTask(launcher.canLaunch(url)));
    EXPECT_FALSE(test::runTask(launcher.launch(url)));
    // Only the first launch counts: the refused one is not listed as launched.
    EXPECT_EQ(engine.urlLauncher().launched().size(), 1);
}

TEST(UrlLauncher, AnInvalidUrlIsFalseWithoutAsking)
{
    test::TestEngine engine;
    UrlLauncher launcher(engine.messenger());
    // The default QUrl is empty. The other has a space in its host and a broken percent escape,
    // which strict parsing rejects.
    for (const QUrl &url :
         {QUrl(), QUrl(QStringLiteral("http://exa mple.com/%zz"), QUrl::StrictMode)}) {
        EXPECT_FALSE(test::runTask(launcher.canLaunch(url)));
        EXPECT_FALSE(test::runTask(launcher.launch(url)));
    }
    // The fake says yes by default, so the false answers came from UrlLauncher itself.
    EXPECT_TRUE(engine.urlLauncher().calls().isEmpty());
}

TEST(UrlLauncher, WithoutAPlugInIsUnavailable)
{
    BinaryMessenger bare;
    UrlLauncher launcher(&bare);
    EXPECT_TRUE(test::thrownBy<PluginUnavailableException>(
        launcher.launch(QUrl(QStringLiteral("weixin://")))));
}

TEST(UrlLauncher, NamesOtherSchemesOnlyWhenTheCallerDoes)
{
    test::TestEngine engine;
    UrlLauncher launcher(engine.messenger());
    test::runTask(launcher.launch(QUrl(QStringLiteral("https://www.sorvane.example/"))));
    test::runTask(launcher.canLaunch(QUrl(QStringLiteral("mailto:help@sorvane.example")),
                                     {QStringLiteral("mailto")}));
    const auto calls = engine.urlLauncher().calls();
    ASSERT_EQ(calls.size(), 2);
    // Without a scheme list the argument is left out altogether, not sent empty.
    EXPECT_FALSE(calls[0].arguments.toMap().contains(QStringLiteral("schemes")));
    EXPECT_EQ(calls[1].argument(QStringLiteral("schemes")).toStringList(),
              QStringList{QStringLiteral("mailto")});
}
