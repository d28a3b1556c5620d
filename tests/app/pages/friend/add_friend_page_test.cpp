/*
 * Drives the add-friend page against a fake server, from typing a keyword to the request that is
 * sent and the button and toast that follow. A test opens a screen, queues the reply it needs
 * before the action that asks for it, then waits until the page shows the outcome. The fixture's
 * page pointer belongs to the screen opened last, so the screen has to stay alive while it is
 * used. Counts of recorded requests show that refused input and disabled buttons send nothing. The
 * last tests cover the recommendations and the rereading of both lists when a friendship changes
 * elsewhere.
 */
#include "app/api/friend/friend_relationship_revision.h"
#include "app/components/friend/friend_candidate_tile.h"
#include "app/pages/friend/add_friend_page.h"
#include "friend_screen.h"
#include "tests/app/components/common/widget_snapshot.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kCandidates = QStringLiteral("/api/v1/friend_candidates");
const QString kRequests = QStringLiteral("/api/v1/friend_requests");

QString typedKeyword(const RecordedRequest &request)
{
    // Fully decoded, so the keyword compares as typed and not in its percent-encoded form.
    return request.query.queryItemValue(QStringLiteral("keyword"), QUrl::FullyDecoded);
}

class AddFriendPageTest : public ::testing::Test
{
protected:
    // Also points the fixture's page at the new screen. The caller must keep the returned screen,
    // because page dangles once it is destroyed.
    std::unique_ptr<FriendScreen> open(const QString &location = QStringLiteral("/friends/add"))
    {
        auto screen = std::make_unique<FriendScreen>(location);
        page = screen->page<AddFriendPage>();
        return screen;
    }

    // Searches `keyword` answered with `candidates`; the tile of the first one.
    FriendCandidateTile *search(FriendScreen &screen, const QString &keyword, json candidates)
    {
        screen.server.enqueue("GET", kCandidates, FakeReply::envelope(pageOf(candidates)));
        page->searchEdit()->setText(keyword);
        page->submit();
        // The tile count alone could already match an earlier search; the empty status shows that
        // this one is over.
        const bool shown = screen.waitFor([&] {
            return page->resultTiles().size() == int(candidates.size()) &&
                   page->resultsStatus().isEmpty();
        });
        // A function that returns a value cannot use ASSERT, so a failed search carries on and may
        // return null. Callers that use the tile check it for null first.
        EXPECT_TRUE(shown) << page->resultsStatus().toStdString();
        return page->resultTiles().value(0);
    }

    // The shown widget of that name (a closed dialog may linger until deleted).
    template <typename T> T *shown(FriendScreen &screen, const char *name)
    {
        for (T *widget : screen.window().findChildren<T *>(QString::fromLatin1(name))) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    // Clicks a button of the request dialog.
    void press(FriendScreen &screen, const char *name)
    {
        auto *button = shown<QPushButton>(screen, name);
        if (!button) {
            // Records the failure and returns instead of clicking through a null pointer; the test
            // itself goes on.
            ADD_FAILURE() << "no button " << name;
            return;
        }
        button->click();
    }

    AddFriendPage *page = nullptr;
};

// The limit is 64 characters: 65 digits give an error and no request, while 64 are searched. Outer
// spaces are trimmed, and a leading +86 is dropped from the request, so "+8613800000001" is sent
// as "13800000001".
TEST_F(AddFriendPageTest, AKeywordHandedByTheRouteIsCheckedThenSearchedAtOnce)
{
    const struct
    {
        QString handed;
        QString searched; // empty: nothing is sent
        QString error;
    } cases[] = {
        {QString(65, QLatin1Char('7')), {}, QStringLiteral("搜索内容最多 64 字")},
        {QStringLiteral("  sv1001 "), QStringLiteral("sv1001"), {}},
        {QString(64, QLatin1Char('7')), QString(64, QLatin1Char('7')), {}},
        {QStringLiteral("+8613800000001"), QStringLiteral("13800000001"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.handed.toStdString());
        // Percent-encoding keeps the plus sign and the spaces intact; a bare "+" in a query may be
        // read as a space.
        auto screen = open(QStringLiteral("/friends/add?keyword=") +
                           QString::fromLatin1(QUrl::toPercentEncoding(c.handed)));
        ASSERT_NE(page, nullptr);
        if (c.searched.isEmpty()) {
            // Gives a wrongly sent request time to arrive, so that the zero count below means
            // something.
            screen->settle();
            EXPECT_EQ(page->errorText(), c.error);
            EXPECT_EQ(screen->server.count("GET", kCandidates), 0);
            continue;
        }
        // No reply is queued, since these cases look at the request and the field, not at results.
        ASSERT_TRUE(screen->waitFor([&] { return screen->server.count("GET", kCandidates) == 1; }));
        EXPECT_EQ(typedKeyword(screen->server.requestsTo("GET", kCandidates)[0]), c.searched);
        // The field keeps the +86 that the request drops; only the outer spaces are gone.
        EXPECT_EQ(page->searchEdit()->text(), c.handed.trimmed());
        EXPECT_TRUE(page->errorText().isEmpty());
    }
}

TEST_F(AddFriendPageTest, TheFieldTakesSixtyFourCharactersAndSaysWhatIsMissing)
{
    auto screen = open();
    QLineEdit *edit = page->searchEdit();
    edit->setFocus();
    QTest::keyClicks(edit, QString(70, QLatin1Char('8')));
    EXPECT_EQ(edit->text().size(), 64);
    // Chinese typed through the input method stops at the same limit.
    edit->clear();
    // An input method commits its whole text in one event without key presses, so this path is
    // checked apart from keyClicks.
    QInputMethodEvent typed;
    typed.setCommitString(QString(70, QChar(0x597D)));
    QApplication::sendEvent(edit, &typed);
    EXPECT_EQ(edit->text().size(), 64);
    EXPECT_TRUE(page->clearButton()->isVisibleTo(page));

    QTest::mouseClick(page->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_FALSE(page->clearButton()->isVisibleTo(page));
    // Spaces alone count as no input, so the search button gives the "missing" error and sends
    // nothing.
    edit->setText(QStringLiteral("   "));
    QTest::mouseClick(page->searchButton(), Qt::LeftButton);
    EXPECT_EQ(page->errorText(), QStringLiteral("请输入 Sorv 号或手机号"));
    QTest::keyClick(edit, Qt::Key_A); // any edit clears the error
    EXPECT_TRUE(page->errorText().isEmpty());
    screen->settle();
    EXPECT_EQ(screen->server.count("GET", kCandidates), 0);

    // Enter submits as the button does; clearing drops the results.
    screen->server.enqueue("GET", kCandidates, FakeReply::envelope(pageOf(json::array())));
    edit->setText(QStringLiteral("sv404"));
    QTest::keyClick(edit, Qt::Key_Return);
    // An empty status and "加载中…" both come before the answer, so the wait must rule out the two of
    // them.
    ASSERT_TRUE(screen->waitFor([&] {
        return !page->resultsStatus().isEmpty() &&
               page->resultsStatus() != QStringLiteral("加载中…");
    }));
    EXPECT_EQ(page->resultsStatus(), QStringLiteral("未找到该用户，请确认 Sorv 号或手机号"));
    // The submitted keyword is kept apart from the field's text, and clear() has to empty it as
    // well.
    EXPECT_EQ(page->submittedKeyword(), QStringLiteral("sv404"));
    page->clear();
    EXPECT_TRUE(page->submittedKeyword().isEmpty());
    EXPECT_TRUE(page->resultsStatus().isEmpty());
}

TEST_F(AddFriendPageTest, TheButtonFollowsTheRelationship)
{
    auto screen = open();
    const struct
    {
        const char *state;
        const char *label;
        bool enabled;
    } cases[] = {
        {"none", "添加", true},
        {"incoming_pending", "同意", true},
        {"outgoing_pending", "已申请", false},
        {"friend", "已是好友", false},
        {"incoming_view", "查看申请", true},
        {"blocked", "添加", false}, // a state this client does not know
    };
    json candidates = json::array();
    // Case i gets id 100 + i, which ties it to the tile named add_friend_(100 + i); the checks
    // below also rely on tiles keeping the order of the reply.
    for (int i = 0; i < int(std::size(cases)); ++i)
        candidates.push_back(candidateJson(100 + i, "用户", cases[i].state, 9));
    search(*screen, QStringLiteral("用户"), candidates);
    const QList<FriendCandidateTile *> tiles = page->resultTiles();
    ASSERT_EQ(tiles.size(), int(std::size(cases)));
    for (int i = 0; i < tiles.size(); ++i) {
        SCOPED_TRACE(cases[i].state);
        EXPECT_EQ(tiles[i]->objectName(), QStringLiteral("add_friend_%1").arg(100 + i));
        EXPECT_EQ(tiles[i]->button()->text(), QString::fromUtf8(cases[i].label));
        EXPECT_EQ(tiles[i]->button()->isEnabled(), cases[i].enabled);
        EXPECT_EQ(tiles[i]->button()->accessibleName(), QString::fromUtf8(cases[i].label));
    }
    screen->settle();
    saveSnapshots(screen->window(), QStringLiteral("add_friend_results"));
    // Under the name: "Sorv号 " and the public number when nothing else is given.
    EXPECT_EQ(tiles[0]->subtitleText(), QStringLiteral("Sorv号 sv100"));
    // A disabled button does nothing even when the click reaches it.
    tiles.last()->button()->click();
    // Lets a request that should not have been sent reach the server before the check for none.
    screen->settle();
    EXPECT_TRUE(screen->server.requestsTo("POST", kRequests).isEmpty());
}

TEST_F(AddFriendPageTest, AReceivedRequestIsAcceptedInPlace)
{
    auto screen = open();
    FriendCandidateTile *tile =
        search(*screen, QStringLiteral("sv7"),
               json::array({candidateJson(7, "小七", "incoming_pending", 31)}));
    ASSERT_NE(tile, nullptr);
    const QString decisions = kRequests + QStringLiteral("/31/decisions");
    // A held reply keeps the request open, so the button can be examined while it is still
    // working.
    screen->server.enqueue("POST", decisions, FakeReply::held());
    QTest::mouseClick(tile->button(), Qt::LeftButton);
    // The request must have reached the server before it can be released.
    ASSERT_TRUE(screen->waitFor([&] { return screen->server.heldCount() == 1; }));
    EXPECT_EQ(tile->button()->text(), QStringLiteral("处理中"));
    EXPECT_FALSE(tile->button()->isEnabled());
    tile->button()->click(); // ignored while it runs
    screen->server.release(FakeReply::envelope(requestJson(31, 7, 42, "小七", "accepted")));
    ASSERT_TRUE(
        screen->waitFor([&] { return tile->button()->text() == QStringLiteral("已是好友"); }));
    EXPECT_FALSE(tile->button()->isEnabled());
    const auto sent = screen->server.requestsTo("POST", decisions);
    // One request in spite of two clicks: the second met a disabled button.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].jsonBody()["decision"], "accept");
    EXPECT_FALSE(sent[0].header("idempotency-key").value_or(QByteArray()).isEmpty());
    EXPECT_EQ(screen->toast(), QStringLiteral("已添加为好友"));
    // A successful acceptance triggers one relationship sync; the failing test below expects none.
    EXPECT_EQ(screen->relationshipSyncs, 1);
}

TEST_F(AddFriendPageTest, AFailedAcceptanceLeavesTheButtonAsItWas)
{
    auto screen = open();
    FriendCandidateTile *tile =
        search(*screen, QStringLiteral("sv7"),
               json::array({candidateJson(7, "小七", "incoming_pending", 31)}));
    ASSERT_NE(tile, nullptr);
    screen->server.enqueue(
        "POST", kRequests + QStringLiteral("/31/decisions"),
        FakeReply::envelope(nullptr, 40901, QStringLiteral("申请已取消或已失效"), 409));
    tile->button()->click();
    ASSERT_TRUE(screen->waitFor([&] { return !screen->toast().isEmpty(); }));
    // The service's own reason is not shown here, only a general text. Sending a request behaves
    // differently and does show the reason.
    EXPECT_EQ(screen->toast(), QStringLiteral("操作失败，请稍后重试"));
    EXPECT_EQ(tile->button()->text(), QStringLiteral("同意"));
    EXPECT_TRUE(tile->button()->isEnabled());
    EXPECT_EQ(screen->relationshipSyncs, 0);
}

TEST_F(AddFriendPageTest, TheRequestDialogHoldsTheButtonUntilItIsAnswered)
{
    auto screen = open();
    FriendCandidateTile *tile =
        search(*screen, QStringLiteral("sv8"), json::array({candidateJson(8, "小八", "none")}));
    ASSERT_NE(tile, nullptr);

    tile->button()->click();
    // Moves the virtual clock forward before the dialog is looked up; real waiting would not
    // advance its timers.
    screen->advance(std::chrono::milliseconds(400));
    auto *message = shown<QPlainTextEdit>(*screen, "friend_request_message");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->toPlainText(), QStringLiteral("你好，我想添加你为好友"));
    saveSnapshots(screen->window(), QStringLiteral("friend_request_dialog"));
    // The button is busy as soon as the dialog is open, before anything is sent, and cancelling
    // has to give it back.
    EXPECT_EQ(tile->button()->text(), QStringLiteral("处理中"));
    EXPECT_FALSE(tile->button()->isEnabled());
    press(*screen, "friend_request_cancel");
    screen->advance(std::chrono::milliseconds(400));
    EXPECT_EQ(tile->button()->text(), QStringLiteral("添加"));
    EXPECT_TRUE(tile->button()->isEnabled());
    EXPECT_TRUE(screen->server.requestsTo("POST", kRequests).isEmpty());

    // The message is cut at 240, and an empty one sends no message at all.
    tile->button()->click();
    screen->advance(std::chrono::milliseconds(400));
    // Looked up again because the first pointer belongs to the dialog that was cancelled.
    message = shown<QPlainTextEdit>(*screen, "friend_request_message");
    ASSERT_NE(message, nullptr);
    message->setPlainText(QString(250, QLatin1Char('m')));
    // Of the 250 characters set, the first dialog limit that applies leaves 240, even though the
    // text is set by code and not typed.
    EXPECT_EQ(message->toPlainText().size(), 240);
    // Three spaces count as empty once trimmed.
    message->setPlainText(QStringLiteral("   "));
    screen->server.enqueue("POST", kRequests,
                           FakeReply::envelope(requestJson(55, 42, 8, "小八", "pending")));
    press(*screen, "friend_request_send");
    ASSERT_TRUE(
        screen->waitFor([&] { return tile->button()->text() == QStringLiteral("已申请"); }));
    const auto sent = screen->server.requestsTo("POST", kRequests);
    ASSERT_EQ(sent.size(), 1);
    // Compares the whole body, so a request_message key with an empty text would fail too.
    EXPECT_EQ(sent[0].jsonBody(), (json{{"user_id", 8}}));
    EXPECT_EQ(screen->toast(), QStringLiteral("好友申请已发送"));
    EXPECT_FALSE(tile->button()->isEnabled());
}

// A refusal that carries a message shows that message, while a bare 502 has none and gives the
// general text. In both cases the button returns to "添加", ready for another try.
TEST_F(AddFriendPageTest, AFailedRequestSaysWhyAndCanBeSentAgain)
{
    const struct
    {
        const char *what;
        FakeReply reply;
        QString toast;
    } cases[] = {
        {"service refusal",
         FakeReply::envelope(nullptr, 40901, QStringLiteral("你们已经是好友了"), 409),
         QStringLiteral("你们已经是好友了")},
        {"server failure", FakeReply::raw(502), QStringLiteral("好友申请发送失败，请稍后重试")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new screen for each case starts with no toast and no recorded requests, so neither can
        // be left over from the case before.
        auto screen = open();
        FriendCandidateTile *tile =
            search(*screen, QStringLiteral("sv8"), json::array({candidateJson(8, "小八", "none")}));
        ASSERT_NE(tile, nullptr);
        tile->button()->click();
        screen->advance(std::chrono::milliseconds(400));
        screen->server.enqueue("POST", kRequests, c.reply);
        press(*screen, "friend_request_send");
        ASSERT_TRUE(screen->waitFor([&] { return !screen->toast().isEmpty(); }));
        EXPECT_EQ(screen->toast(), c.toast);
        // The dialog's text was not touched, so the default greeting is what gets sent.
        EXPECT_EQ(screen->server.requestsTo("POST", kRequests)[0].jsonBody()["request_message"],
                  "你好，我想添加你为好友");
        EXPECT_EQ(tile->button()->text(), QStringLiteral("添加"));
        EXPECT_TRUE(tile->button()->isEnabled());
    }
}

TEST_F(AddFriendPageTest, ASectionThatFailsOffersToLoadAgain)
{
    const struct
    {
        const char *what;
        FakeReply reply;
        QString status;
    } cases[] = {
        {"service refusal", FakeReply::envelope(nullptr, 42901, QStringLiteral("操作太频繁"), 429),
         QStringLiteral("操作太频繁")},
        {"server failure", FakeReply::raw(500), QStringLiteral("加载失败，请稍后重试")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The page asks for recommendations by itself when it opens, so the failing reply is
        // queued in the screen's setup callback. Queuing it after open() could come too late.
        auto screen =
            std::make_unique<FriendScreen>(QStringLiteral("/friends/add"), [&c](FriendScreen &s) {
                s.server.enqueue("GET", QStringLiteral("/api/v1/friend_recommendations"), c.reply);
            });
        page = screen->page<AddFriendPage>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(screen->waitFor([&] { return page->recommendationsStatus() == c.status; }))
            << page->recommendationsStatus().toStdString();
        auto *retry =
            page->findChild<QPushButton *>(QStringLiteral("add_friend_recommendations_retry"));
        ASSERT_NE(retry, nullptr);
        ASSERT_TRUE(retry->isVisibleTo(page));

        // The second reply must be in place before the retry click, which sends the request again.
        screen->server.enqueue("GET", QStringLiteral("/api/v1/friend_recommendations"),
                               FakeReply::envelope(pageOf(json::array({[] {
                                   // Called on the spot to add a label to the plain candidate,
                                   // which candidateJson takes no argument for.
                                   json one = candidateJson(5, "阿五", "none");
                                   one["recommendation_label"] = "2 位共同好友";
                                   return one;
                               }()}))));
        QTest::mouseClick(retry, Qt::LeftButton);
        ASSERT_TRUE(screen->waitFor([&] { return page->recommendationTiles().size() == 1; }));
        // A recommendation label takes the place of the "Sorv号" line that a search result without
        // one shows.
        EXPECT_EQ(page->recommendationTiles()[0]->subtitleText(), QStringLiteral("2 位共同好友"));
        EXPECT_TRUE(page->recommendationsStatus().isEmpty());
        EXPECT_FALSE(retry->isVisibleTo(page));
    }
}

TEST_F(AddFriendPageTest, NoRecommendationsSaySo)
{
    auto screen = open();
    // Waits only for the loading text to go; what replaced it is checked on the next line.
    ASSERT_TRUE(screen->waitFor(
        [&] { return page->recommendationsStatus() != QStringLiteral("加载中…"); }));
    EXPECT_EQ(page->recommendationsStatus(), QStringLiteral("暂时没有好友推荐"));
    // The address-book entry is not offered on this platform.
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("friend_contacts_entry")), nullptr);
}

TEST_F(AddFriendPageTest, AFriendshipEndedElsewhereReadsTheResultsAndRecommendationsAgain)
{
    auto screen = open();
    FriendCandidateTile *tile =
        search(*screen, QStringLiteral("小九"), json::array({candidateJson(9, "小九", "friend")}));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->button()->text(), QStringLiteral("已是好友"));
    // The page's own first load of recommendations must be counted before the number is taken, or
    // it would pass for the reread expected below.
    screen->settle();
    const int recommendationsBefore =
        screen->server.count("GET", QStringLiteral("/api/v1/friend_recommendations"));

    // 小九 was removed from a chat's settings: the service no longer calls him a friend.
    screen->server.enqueue(
        "GET", kCandidates,
        FakeReply::envelope(pageOf(json::array({candidateJson(9, "小九", "none")}))));
    // The change of the number is the signal; raising it by one tells the page that some
    // relationship has changed, not which one.
    screen->container().read(friendRelationshipRevisionProvider.notifier()).update([](int n) {
        return n + 1;
    });
    ASSERT_TRUE(screen->waitFor([&] {
        // The tiles are fetched anew on each try, since the reread may replace the one returned by
        // search().
        const QList<FriendCandidateTile *> tiles = page->resultTiles();
        return tiles.size() == 1 && tiles[0]->button()->text() == QStringLiteral("添加");
    }));
    screen->settle();
    EXPECT_TRUE(page->resultTiles()[0]->button()->isEnabled());
    // Two requests in all: the search itself and one reread, with no second reread for the same
    // change.
    EXPECT_EQ(screen->server.count("GET", kCandidates), 2);
    EXPECT_EQ(screen->server.count("GET", QStringLiteral("/api/v1/friend_recommendations")),
              recommendationsBefore + 1);
}

} // namespace
