/*
 * Exercises the pages on which a user reads legal texts: the current documents, an account's
 * consent history, an old revision, and the termination agreement. Each test builds a
 * LegalTestWorld and a LegalScreen over it, prepares documents in the world or replies on the
 * screen's server, opens a page and inspects its widgets. Loaded text is read from the HtmlView,
 * while failures and empty results are read from the LegalNotice. Replies arrive through the event
 * loop, so those checks wait for the text to appear.
 */
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/legal/legal_document_body.h"
#include "app/components/legal/legal_html_view.h"
#include "app/components/legal/legal_notice.h"
#include "app/pages/legal/account_termination_agreement_page.h"
#include "app/pages/legal/legal_document_page.h"
#include "app/pages/legal/legal_historical_document_page.h"
#include "app/pages/legal/legal_history_page.h"
#include "app/services/legal/remote_legal_state.h"
#include "app/session/session_store.h"
#include "framework/crypto/sha256.h"
#include "legal_screen.h"
#include "plugins/html_view.h"
#include "tests/app/services/legal/scripted_remote_legal.h"
#include "tests/support/run_task.h"

#include <QAbstractButton>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString historyPath = QStringLiteral("/api/v2/me/legal-consents");

// Gives a release its own documents as well as its own version and id, so that the text alone
// tells which release was read. For example, release(2, "b") has the id "legal-b".
LegalReleaseFixture release(qint64 version, const QString &tag)
{
    LegalReleaseFixture f = LegalReleaseFixture().withNewDocuments(tag);
    f.legalVersion = version;
    f.legalReleaseId = QStringLiteral("legal-") + tag;
    return f;
}

// Builds one consent entry as the history endpoint returns it. The purpose and the privacy policy
// revision vary; the time and the user agreement are fixed.
nlohmann::json record(const QString &purpose, const QString &revision)
{
    return {{"purpose", toStdString(purpose)},
            {"accepted_at", "2024-05-01T08:30:00Z"},
            {"documents",
             {{{"type", "privacy_policy"}, {"revision", toStdString(revision)}, {"sha256", "ab"}},
              {{"type", "user_agreement"}, {"revision", "u1"}, {"sha256", "cd"}}}}};
}

// Returns an empty string both when there is no visible view and when the view has no text yet, so
// a wait can poll it without a null check.
QString shownText(LegalScreen &screen)
{
    auto *view = screen.find<HtmlView>();
    return view ? view->toPlainText() : QString();
}

// As find() takes the last visible match, this reads the notice of a page opened on top before
// that of the page below.
QString noticeText(LegalScreen &screen)
{
    auto *notice = screen.find<LegalNotice>();
    return notice ? notice->text() : QString();
}

} // namespace

TEST(LegalDocumentPage, ReadsTheReleaseThatFitsWhereItIsOpenedFrom)
{
    // A restored basic release (accepted) and a newer notice.
    LegalTestWorld world;
    const auto boot = release(2, "b");
    const auto notice = release(3, "n");
    {
        // Plays an earlier run of the app in its own scope. The order matters: restore, then check
        // to learn of the published releases, then accept the blocking one. Only the cache is
        // carried over, so the screen built afterwards has to work from what was saved.
        ScriptedRemoteLegal remote;
        remote.publish(boot.remote(3, "bootstrap"), boot);
        remote.publish(notice.remote(4, "bootstrap", false), notice);
        auto state =
            RemoteLegalState::create(world.release.binding(), remote.sources(), world.clock);
        runTask(state->restore());
        runTask(state->check());
        runTask(state->choose(*state->blocking(), true));
        // Seeded before the LegalScreen is built, because its constructor already takes the
        // world's runtime.
        world.engine.preferences().seed(world.cacheKey(), *remote.cache);
    }
    LegalScreen screen(world);
    struct Case
    {
        LegalDocumentReadScope scope;
        LegalDocumentType type;
        QByteArray expected;
    };
    // Both sign-in scopes must give the accepted version 2, even though version 3 is known; only
    // the latest scope gives the text of the notice.
    const std::vector<Case> cases = {
        {LegalDocumentReadScope::authentication, LegalDocumentType::privacyAgreement,
         boot.document("privacy_policy").html},
        {LegalDocumentReadScope::login, LegalDocumentType::userPolicy,
         boot.document("user_agreement").html},
        {LegalDocumentReadScope::latest, LegalDocumentType::privacyAgreement,
         notice.document("privacy_policy").html},
    };
    for (const auto &c : cases) {
        const QString text = runTask(loadLegalDocumentText(world.runtime(), c.type, c.scope));
        EXPECT_EQ(text, QString::fromUtf8(c.expected)) << int(c.scope);
    }

    showLegalDocument(&screen.window(), LegalDocumentType::userPolicy);
    ASSERT_TRUE(screen.waitUntil([&] { return !shownText(screen).isEmpty(); }));
    EXPECT_TRUE(shownText(screen).contains(QStringLiteral("用户协议 1")));
    EXPECT_EQ(qobject_cast<LegalDocumentPage *>(screen.topPage())->appBar()->title(),
              QStringLiteral("用户协议"));
}

TEST(LegalDocumentPage, ADocumentThatFailsVerificationIsNotShown)
{
    LegalTestWorld world;
    LegalScreen screen(world);
    world.load();
    // Replaced after load() has returned, so the change has to be noticed when the document is
    // opened.
    world.replacedFiles.insert(world.release.documents[0].asset(), QByteArray("<p>改</p>"));
    showLegalDocument(&screen.window(), LegalDocumentType::privacyAgreement,
                      LegalDocumentReadScope::login);
    ASSERT_TRUE(screen.waitUntil(
        [&] { return noticeText(screen) == QStringLiteral("协议校验失败，请重新打开后重试"); }));
    // The notice must take the place of the text, not stand beside it.
    EXPECT_FALSE(screen.find<HtmlView>());
}

TEST(LegalHistoryPage, ListsTheAccountsConsentsPageByPage)
{
    LegalTestWorld world;
    LegalScreen signedOut(world);
    // No tokens are overridden on this screen, so the page has to ask for a login and must not
    // send a request at all.
    auto *outside = new LegalHistoryPage(QString());
    signedOut.show(outside);
    EXPECT_EQ(noticeText(signedOut), QStringLiteral("登录后可查看当前账号的记录"));
    EXPECT_TRUE(signedOut.server.requests().isEmpty());

    LegalTestWorld accountWorld;
    LegalScreen screen(
        accountWorld, {initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(
                          AuthTokenSnapshot{"a1", "r1", "entry_home", "42"}))});
    // A reply with 21 records is expected to be refused as a whole and shown as a failed read, not
    // cut short.
    nlohmann::json twentyOne = nlohmann::json::array();
    for (int i = 0; i < 21; ++i)
        twentyOne.push_back(record("contact_match", "p1"));
    // The three replies are used up in this order: the oversized one by the first load, the two
    // records with cursor "17" by the retry, and the empty list by the older page.
    screen.server.enqueue("GET", historyPath,
                          FakeReply::envelope({{"items", twentyOne}, {"next_cursor", ""}}));
    screen.server.enqueue(
        "GET", historyPath,
        FakeReply::envelope(
            {{"items", {record("contact_match", "p1"), record("", "p0")}}, {"next_cursor", "17"}}));
    screen.server.enqueue(
        "GET", historyPath,
        FakeReply::envelope({{"items", nlohmann::json::array()}, {"next_cursor", ""}}));

    auto *page = new LegalHistoryPage(QString());
    screen.show(page);
    ASSERT_TRUE(screen.waitUntil(
        [&] { return noticeText(screen) == QStringLiteral("记录读取失败，请稍后重试"); }));
    // The page was opened with an empty cursor, which must leave the parameter out, not send it
    // empty.
    EXPECT_FALSE(screen.server.requests().first().query.hasQueryItem("before"));
    screen.find<LegalNotice>()->retryButton()->click();
    ASSERT_TRUE(screen.waitUntil([&] { return screen.find<QWidget>("record_card") != nullptr; }));
    const QStringList texts = visibleTexts(page);
    EXPECT_TRUE(texts.contains(QStringLiteral("通讯录匹配")));
    // The record with an empty purpose falls back to this general heading.
    EXPECT_TRUE(texts.contains(QStringLiteral("协议确认")));
    // The server's time is UTC and the page shows Beijing time, eight hours ahead: 08:30 becomes
    // 16:30.
    EXPECT_TRUE(texts.contains(QStringLiteral("同意时间：2024-05-01 16:30:00（北京时间）")));

    auto *older = screen.find<QAbstractButton>(QStringLiteral("older_row"));
    ASSERT_TRUE(older);
    // Opens a second history page on the overlay. The cursor "17" from the reply becomes that
    // page's cursor and its "before" parameter.
    older->click();
    ASSERT_TRUE(
        screen.waitUntil([&] { return noticeText(screen) == QStringLiteral("暂无协议同意记录"); }));
    EXPECT_EQ(screen.server.requests().last().query.queryItemValue("before"), QStringLiteral("17"));
    EXPECT_EQ(qobject_cast<LegalHistoryPage *>(screen.topPage())->cursor(), QStringLiteral("17"));
}

TEST(LegalHistoricalDocumentPage, ShowsAnOldDocumentOnlyWhenItsDigestMatches)
{
    LegalTestWorld world;
    LegalScreen screen(world);
    const QByteArray html = "<html><head></head><body>旧版隐私政策</body></html>";
    screen.server.on("GET", QStringLiteral("/legal/releases/p0.html"),
                     FakeReply::raw(200, html, "text/html"));
    // The digest is taken from the very bytes the server returns, so this entry must pass.
    const OrderedJson good = {
        {"type", "privacy_policy"}, {"revision", "p0"}, {"sha256", toStdString(Sha256::hex(html))}};
    screen.show(new LegalHistoricalDocumentPage(good));
    ASSERT_TRUE(screen.waitUntil([&] { return !shownText(screen).isEmpty(); }));
    EXPECT_TRUE(shownText(screen).contains(QStringLiteral("旧版隐私政策")));

    OrderedJson bad = good;
    // Keeps the length of a hex SHA-256, so the entry has to fail on the comparison and not on its
    // shape. Type and revision are unchanged, so the same address is fetched.
    bad["sha256"] = std::string(64, '0');
    screen.show(new LegalHistoricalDocumentPage(bad));
    ASSERT_TRUE(screen.waitUntil(
        [&] { return noticeText(screen) == QStringLiteral("正文读取或校验失败，请重试"); }));
    // Counted before the click because both pages have already fetched this file; only a rise
    // proves that the retry asks the server again.
    const int fetched = screen.server.count("GET", QStringLiteral("/legal/releases/p0.html"));
    screen.find<LegalNotice>()->retryButton()->click();
    ASSERT_TRUE(screen.waitUntil([&] {
        return screen.server.count("GET", QStringLiteral("/legal/releases/p0.html")) > fetched;
    }));
}

TEST(AccountTerminationAgreementPage, SaysWhereToReadTheAgreement)
{
    LegalTestWorld world;
    LegalScreen screen(world);
    showAccountTerminationAgreement(&screen.window());
    screen.settle();
    auto *page = qobject_cast<AccountTerminationAgreementPage *>(screen.topPage());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->appBar()->title(), QStringLiteral("账号注销协议"));
    // The page must name the platforms where the agreement can be read, not come up empty.
    EXPECT_TRUE(visibleTexts(page).contains(
        QStringLiteral("当前运行环境不支持协议网页，请在 Android、iOS 或 Web 应用中查看。")));
}
