/*
 * Exercises the consent gate from its first read of the stored answer to the opening of the
 * application. Most tests go through open(), which runs the consent loader, shows the stage it
 * returns and waits until the gate has finished checking; they then click the accept or decline
 * button and look at the texts, the preferences and `built`. Accepting saves the answer first and
 * builds the application afterwards. The later tests cover failed reads and saves, documents
 * opened over the gate, and what the accessibility tree exposes meanwhile.
 */
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/legal/legal_html_view.h"
#include "app/components/legal/privacy_consent_content.h"
#include "app/pages/legal/legal_local_document_page.h"
#include "app/pages/legal/privacy_consent_gate.h"
#include "app/pages/legal/privacy_consent_stage.h"
#include "legal_screen.h"
#include "plugins/html_view.h"
#include "tests/support/run_task.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

class PrivacyConsentGateTest : public ::testing::Test
{
protected:
    PrivacyConsentGateTest()
    {
        // With no updates published, the remote legal host behind the gate has nothing to ask, so
        // one accepted consent is enough to reach the application.
        screen.server.on("GET", QStringLiteral("/api/v2/legal-updates"),
                         FakeReply::envelope({{"updates", nlohmann::json::array()}}));
    }

    PrivacyConsentGate *open()
    {
        auto context = LegalStageContext::from(screen.container());
        // runTask() sees the loader through to its stage widget. The callback passed in is merely
        // kept at this point: `built` is still 0 when a first-time user sees the gate.
        QWidget *stage = runTask(loadConsentApplication(context, [this]() -> QWidget * {
            ++built;
            auto *app = new QLabel(QStringLiteral("Sorvane 首页"));
            app->setObjectName(QStringLiteral("app"));
            return app;
        }));
        screen.show(stage);
        // The stage is expected to be the gate itself, even with consent already on record; in
        // that case its content() is null and it goes on to the application.
        auto *gate = qobject_cast<PrivacyConsentGate *>(stage);
        screen.waitUntil([gate] { return !gate->isChecking(); });
        return gate;
    }
    QStringList consentTexts(PrivacyConsentGate *gate)
    {
        // Lets pending updates land before the labels are read. A gate without content gives an
        // empty list, so callers can use contains() without a null check.
        screen.settle();
        return gate->content() ? visibleTexts(gate->content()) : QStringList();
    }
    bool appShown() { return screen.find<QLabel>(QStringLiteral("app")) != nullptr; }

    LegalTestWorld world;
    LegalScreen screen{world};
    int built = 0;
};

} // namespace

TEST_F(PrivacyConsentGateTest, AFirstTimeUserIsWelcomedWithoutTheChangeSummary)
{
    auto *gate = open();
    ASSERT_TRUE(gate->content());
    const QStringList texts = consentTexts(gate);
    // Compares the first two texts as a pair, which fixes their order as well: the title, then the
    // effective date.
    EXPECT_EQ(texts.mid(0, 2), QStringList({"欢迎使用 Sorvane", "生效日期：2025-06-01"}));
    EXPECT_FALSE(texts.contains(QStringLiteral("本次更新")));
    EXPECT_TRUE(texts.contains(PrivacyConsentContent::defaultIntro()));
    EXPECT_TRUE(texts.contains(QStringLiteral("用户协议")));
    EXPECT_TRUE(texts.contains(QStringLiteral("隐私政策")));
    EXPECT_EQ(gate->content()->acceptButton()->text(), QStringLiteral("同意并继续"));
    EXPECT_EQ(gate->content()->declineButton()->text(), QStringLiteral("暂不同意"));
    EXPECT_EQ(built, 0);
}

TEST_F(PrivacyConsentGateTest, AnEarlierConsentMakesItAnUpdateWithItsSummary)
{
    // This value does not count as consent to the current release, since the gate still asks. Its
    // presence is what turns the welcome into an update notice.
    world.engine.preferences().seed(QStringLiteral("privacy_bound_consent_prod"),
                                    QString(64, QLatin1Char('b')));
    auto *gate = open();
    const QStringList texts = consentTexts(gate);
    EXPECT_EQ(texts.first(), QStringLiteral("协议更新"));
    EXPECT_TRUE(texts.contains(QStringLiteral("本次更新")));
    EXPECT_TRUE(texts.contains(world.release.changeSummary));
}

TEST_F(PrivacyConsentGateTest, DecliningWaitsAndAcceptingOpensTheApplication)
{
    auto *gate = open();
    gate->content()->declineButton()->click();
    // Declining is not an end state: the gate stays, adds its explanation and keeps both buttons,
    // so the user can still accept below.
    EXPECT_TRUE(consentTexts(gate).contains(PrivacyConsentContent::defaultDeclinedText()));
    EXPECT_TRUE(gate->content()->acceptButton()->isVisible());
    EXPECT_TRUE(gate->content()->declineButton()->isVisible());
    EXPECT_EQ(built, 0);
    EXPECT_FALSE(world.engine.preferences().contains(QStringLiteral("privacy_bound_consent_prod")))
        << "declining stores nothing";

    gate->content()->acceptButton()->click();
    ASSERT_TRUE(screen.waitUntil([&] { return appShown(); }));
    EXPECT_EQ(built, 1);
    EXPECT_TRUE(world.runtime()->isAccepted());
    // The gate's application is the remote legal host. The label built by the callback sits inside
    // that host, which is why appShown() looks it up by name.
    EXPECT_EQ(gate->application()->objectName(), QStringLiteral("remote_legal_host"));
}

TEST_F(PrivacyConsentGateTest, AConsentOnRecordOpensTheApplicationAtOnce)
{
    world.load();
    world.accept();
    auto *gate = open(); // loads the release again, then reads the consent

    // The gate needs no answer here, but the host behind it checks for updates before it builds,
    // so the label still has to be awaited.
    ASSERT_TRUE(screen.waitUntil([&] { return appShown(); }));
    EXPECT_FALSE(gate->content());
}

TEST_F(PrivacyConsentGateTest, AFailedSaveKeepsTheScreenWithAnError)
{
    auto *gate = open();
    // Fails a single write, so the second click further down succeeds on the same gate without any
    // reset.
    world.engine.preferences().failNextWrite();
    gate->content()->acceptButton()->click();
    // The save runs asynchronously; the error text is settled once isSaving() turns false.
    ASSERT_TRUE(screen.waitUntil([&] { return !gate->isSaving(); }));
    EXPECT_EQ(gate->errorMessage(), QStringLiteral("无法保存隐私选择，请重试"));
    EXPECT_TRUE(consentTexts(gate).contains(QStringLiteral("无法保存隐私选择，请重试")));
    EXPECT_FALSE(appShown());
    gate->content()->acceptButton()->click();
    ASSERT_TRUE(screen.waitUntil([&] { return appShown(); }));
}

TEST_F(PrivacyConsentGateTest, ATamperedDocumentFailsTheReadWithARetry)
{
    // The release has to be loaded while its files are intact, because currentBinding() is
    // dereferenced below to build the presentation.
    world.load();
    world.replacedFiles.insert(world.release.documents[0].asset(), QByteArray("<p>改</p>"));
    const auto runtime = world.runtime();
    PrivacyConsentGateOptions options;
    // The gate is wired by hand here. The usual loader verifies the release itself and would fail
    // before any gate existed, whereas this test wants the failure inside the gate's own read.
    options.readAccepted = [runtime] { return runtime->readAccepted(); };
    options.accept = [runtime] { return runtime->accept(); };
    options.buildApplication = [] { return new QLabel; };
    options.presentation = PrivacyConsentPresentation::bound(*runtime->currentBinding(), false);
    auto *gate = new PrivacyConsentGate(options);
    screen.show(gate);
    ASSERT_TRUE(screen.waitUntil([&] { return gate->readFailed(); }));
    EXPECT_TRUE(visibleTexts(gate).contains(QStringLiteral("无法读取隐私选择，请重试")));
    auto *retry = screen.find<QPushButton>(QStringLiteral("retry"));
    ASSERT_TRUE(retry);

    world.replacedFiles.clear();
    retry->click();
    ASSERT_TRUE(screen.waitUntil([&] { return gate->content() != nullptr; }));
    EXPECT_FALSE(gate->readFailed());
}

TEST_F(PrivacyConsentGateTest, DocumentsOpenVerifiedInTheWebView)
{
    auto *gate = open();
    gate->openDocument(QStringLiteral("隐私政策"));
    ASSERT_TRUE(screen.waitUntil([&] { return screen.find<HtmlView>() != nullptr; }));
    // topPage() is the page lying over the gate; it is null again once the back button has closed
    // it.
    auto *page = qobject_cast<LegalLocalDocumentPage *>(screen.topPage());
    ASSERT_TRUE(page);
    EXPECT_TRUE(screen.find<HtmlView>()->toPlainText().contains(QStringLiteral("隐私政策 1")));

    page->appBar()->backButton()->click();
    screen.settle();
    EXPECT_FALSE(screen.topPage());

    // The swap happens after the gate has loaded the release, so the failure shown below comes
    // from a check made when the document is opened.
    world.replacedFiles.insert(world.release.documents[1].asset(), QByteArray("<p>改</p>"));
    gate->openDocument(QStringLiteral("用户协议"));
    ASSERT_TRUE(screen.waitUntil([&] {
        return visibleTexts(screen.topPage())
            .contains(QStringLiteral("协议加载失败，请返回后重试"));
    }));
}

namespace {

// The names assistive technology can reach under `root`, skipping what is
// not showing (and all below it).
QStringList shownAccessibleNames(QAccessibleInterface *root)
{
    QStringList names;
    // Returning here prunes the whole subtree, so a visible child of an invisible parent is not
    // listed. A null child interface ends here too.
    if (!root || root->state().invisible)
        return names;
    // An unnamed node adds nothing itself, but its children are still visited below.
    if (const QString name = root->text(QAccessible::Name); !name.isEmpty())
        names << name;
    for (int i = 0; i < root->childCount(); ++i)
        names << shownAccessibleNames(root->child(i));
    return names;
}

} // namespace

TEST_F(PrivacyConsentGateTest, ADocumentOpenOverTheConsentTakesItOutOfTheAccessibilityTree)
{
    auto *gate = open();
    ASSERT_TRUE(gate->content());
    // Starting at the window takes in both the gate and whatever is laid over it. The same
    // interface is walked again after each step, so the lists can be compared.
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&screen.window());
    ASSERT_TRUE(shownAccessibleNames(window).contains(QStringLiteral("同意并继续")));

    gate->openDocument(QStringLiteral("隐私政策"));
    ASSERT_TRUE(screen.waitUntil([&] { return screen.find<HtmlView>() != nullptr; }));
    auto *page = qobject_cast<LegalLocalDocumentPage *>(screen.topPage());
    ASSERT_TRUE(page);
    const QStringList covered = shownAccessibleNames(window);
    EXPECT_FALSE(covered.contains(QStringLiteral("同意并继续")));
    EXPECT_FALSE(covered.contains(QStringLiteral("欢迎使用 Sorvane")));
    EXPECT_TRUE(covered.contains(QStringLiteral("隐私政策"))) << "the document page is there";

    page->appBar()->backButton()->click();
    screen.settle();
    EXPECT_TRUE(shownAccessibleNames(window).contains(QStringLiteral("同意并继续")))
        << "back as it was once the page goes";
    EXPECT_TRUE(gate->content()->isVisibleTo(&screen.window()));
}
