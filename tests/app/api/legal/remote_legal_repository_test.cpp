/*
 * Drives RemoteLegalRepository and the historical document loader against a loopback server,
 * covering size limits, text decoding, redirects, timeouts and closing. Replies are scripted per
 * path, the returned task is run to its end, and legalErrorOf() turns a failure into text for
 * comparison. The timeout test instead holds the replies and moves the virtual clock, so it does
 * not have to wait out the real delay.
 */
#include "app/api/legal/historical_legal_document.h"
#include "app/api/legal/legal_document_download.h"
#include "app/api/legal/remote_legal_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/core/errors/format_exception.h"
#include "app/models/legal/legal_errors.h"
#include "framework/async/virtual_clock.h"
#include "framework/crypto/sha256.h"
#include "tests/app/models/legal/legal_release_fixture.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

const QString updatesPath = QStringLiteral("/api/v2/legal-updates");

QString documentPath(const QString &revision)
{
    return QStringLiteral("/legal/releases/") + revision + QStringLiteral(".html");
}

nlohmann::json listOf(int count)
{
    nlohmann::json updates = nlohmann::json::array();
    for (int i = 0; i < count; ++i)
        updates.push_back({{"sequence", i}});
    return {{"updates", updates}};
}

// An empty result means the task succeeded. The prefixes api: and format: tell those errors from a
// legal error with the same words, and an exception of another type escapes and fails the test.
template <typename T> QString legalErrorOf(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const LegalFormatError &e) {
        return e.message();
    } catch (const LegalDownloadError &) {
        return QStringLiteral("download failed");
    } catch (const ApiException &e) {
        return QStringLiteral("api:") + e.message();
    } catch (const FormatException &e) {
        return QStringLiteral("format:") + e.message();
    }
    return {};
}

class RemoteLegalRepositoryTest : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server;
    LegalReleaseFixture package;
    // The addresses are read from server at construction, so server and clock must be declared
    // before repository.
    RemoteLegalRepository repository{server.baseUrl(), server.origin(), clock};
};

} // namespace

TEST_F(RemoteLegalRepositoryTest, FetchesAtMostOneHundredUpdatesWithoutTheAppsHeaders)
{
    server.enqueue("GET", updatesPath, FakeReply::envelope(listOf(100)));
    const auto updates = runTask(repository.updates(package.binding()));
    EXPECT_EQ(updates.size(), 100);
    const RecordedRequest &sent = server.requests().last();
    EXPECT_EQ(sent.query.queryItemValue("client_release_id"), QStringLiteral("sorvane-macos-test"));
    EXPECT_EQ(sent.query.queryItemValue("platform"), QStringLiteral("macos"));
    // Release and platform travel in the query; the sign-in token and the platform header must not
    // go with them.
    EXPECT_FALSE(sent.header("authorization"));
    EXPECT_FALSE(sent.header("x-platform"));

    struct Case
    {
        const char *name;
        FakeReply reply;
        QString error;
    };
    // One update past the limit, or a value that is no list, is refused as a legal error; a list
    // with a wrong element gives a format error about that element instead.
    const std::vector<Case> cases = {
        {"101 updates", FakeReply::envelope(listOf(101)), "Invalid legal update list"},
        {"no list", FakeReply::envelope({{"updates", "none"}}), "Invalid legal update list"},
        {"an update no object", FakeReply::envelope({{"updates", nlohmann::json::array({1})}}),
         "format:响应 data 必须是 JSON 对象"},
    };
    for (const auto &c : cases) {
        server.enqueue("GET", updatesPath, c.reply);
        EXPECT_EQ(legalErrorOf(repository.updates(package.binding())), c.error) << c.name;
    }
}

TEST_F(RemoteLegalRepositoryTest, FollowsNoRedirect)
{
    server.on("GET", updatesPath,
              FakeReply::raw(302).withHeader("Location", (server.origin() + "/moved").toUtf8()));
    // The target would answer with a valid update list, so a client that followed the redirect
    // would get a result and not an error; the final count of 0 shows it was not asked.
    server.on("GET", QStringLiteral("/moved"), FakeReply::envelope(listOf(1)));
    EXPECT_FALSE(legalErrorOf(repository.updates(package.binding())).isEmpty());
    server.on("GET", documentPath("r1"),
              FakeReply::raw(301).withHeader("Location", (server.origin() + "/moved").toUtf8()));
    EXPECT_FALSE(legalErrorOf(repository.document("r1")).isEmpty());
    EXPECT_EQ(server.count("GET", QStringLiteral("/moved")), 0);
}

TEST_F(RemoteLegalRepositoryTest, TakesADocumentOfOneMebibyteAndNotOneByteMore)
{
    // 1048576 is 1024 * 1024. The body is plain ASCII, so the decoded string has as many
    // characters as the body has bytes.
    const QByteArray exact(1048576, 'a');
    server.enqueue("GET", documentPath("big"), FakeReply::raw(200, exact, "text/html"));
    EXPECT_EQ(runTask(repository.document("big")).size(), 1048576);

    server.enqueue("GET", documentPath("big"), FakeReply::raw(200, exact + 'b', "text/html"));
    EXPECT_EQ(legalErrorOf(repository.document("big")), QStringLiteral("Invalid document size"));
    server.enqueue("GET", documentPath("big"), FakeReply::raw(200, QByteArray(), "text/html"));
    EXPECT_EQ(legalErrorOf(repository.document("big")), QStringLiteral("Invalid document size"));

    // The count is compared before and after, which shows that a revision with a path in it is
    // refused without a request.
    const int sent = server.requests().size();
    EXPECT_EQ(legalErrorOf(repository.document("../secret")),
              QStringLiteral("Invalid document revision"));
    EXPECT_EQ(server.requests().size(), sent);
    server.enqueue("GET", documentPath("bad"), FakeReply::raw(200, "\xff\xfe<p>", "text/html"));
    EXPECT_EQ(legalErrorOf(repository.document("bad")),
              QStringLiteral("Invalid document encoding"));
}

TEST(LegalDocumentText, MalformedUtf8FailsWhereverItIs)
{
    struct Case
    {
        const char *name;
        QByteArray body;
        bool valid;
    };
    const QByteArray zhong("\xe4\xb8\xad"); // "中"
    // Two of the refused bodies are complete sequences that are still illegal: 0xc0 0xaf spells
    // the slash U+002F in two bytes where one is enough, and 0xed 0xa0 0x80 would give the
    // surrogate U+D800, which UTF-8 excludes.
    const Case cases[] = {
        {"whole", "<html>" + zhong + "</html>", true},
        {"byte-order mark kept", "\xef\xbb\xbf<html>", true},
        {"a three-byte character cut after two bytes at the end", "<html>" + zhong.left(2), false},
        {"cut after one byte at the end", "<html>" + zhong.left(1), false},
        {"a four-byte character cut at the end", "<p>\xf0\x9f\x98", false},
        {"cut in the middle", "<html>" + zhong.left(2) + "</html>", false},
        {"a stray continuation byte", "<p>\x80</p>", false},
        {"an overlong slash", "<p>\xc0\xaf</p>", false},
        {"an encoded surrogate", "<p>\xed\xa0\x80</p>", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.valid) {
            // Encoding the text back must give the same bytes, so a dropped byte-order mark or a
            // silent replacement character would be noticed.
            EXPECT_EQ(decodeLegalDocument(c.body).toUtf8(), c.body);
        } else {
            EXPECT_THROW(decodeLegalDocument(c.body), LegalFormatError);
        }
    }
}

TEST_F(RemoteLegalRepositoryTest, ADocumentCutInsideItsLastCharacterIsRefused)
{
    // The body ends with the first two of a character's three bytes, the case where a decoder fed
    // in pieces could keep waiting and report nothing.
    server.enqueue("GET", documentPath("cut"),
                   FakeReply::raw(200, QByteArray("<html>\xe4\xb8"), "text/html"));
    EXPECT_EQ(legalErrorOf(repository.document("cut")),
              QStringLiteral("Invalid document encoding"));
}

TEST_F(RemoteLegalRepositoryTest, GivesUpAfterThreeSilentSeconds)
{
    server.on("GET", updatesPath, FakeReply::held());
    server.on("GET", documentPath("slow"), FakeReply::held());
    TaskProbe<QList<OrderedJson>> list(repository.updates(package.binding()));
    TaskProbe<QString> document(repository.document("slow"));
    // Both requests must have reached the server before the clock moves, since time advanced
    // earlier might not count towards their timeouts. The 5000 here is real milliseconds; the
    // three seconds are virtual, 2999 ms and then 1 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == 2; }, 5000));
    advanceClock(*clock, 2999ms);
    EXPECT_FALSE(list.done());
    EXPECT_FALSE(document.done());
    advanceClock(*clock, 1ms);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.done() && document.done(); }, 5000));
    EXPECT_TRUE(list.failed());
    EXPECT_TRUE(document.failed());
}

TEST_F(RemoteLegalRepositoryTest, ClosingCancelsWhatIsInFlight)
{
    // The reply is held and the clock is left alone, so close() is what ends the request.
    server.on("GET", documentPath("slow"), FakeReply::held());
    TaskProbe<QString> document(repository.document("slow"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == 1; }, 5000));
    repository.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return document.done(); }, 5000));
    EXPECT_TRUE(document.failed());
    EXPECT_FALSE(legalErrorOf(repository.document("other")).isEmpty());
}

TEST(HistoricalLegalDocument, IsShownOnlyWhenItsDigestMatchesTheRecord)
{
    auto clock = std::make_shared<VirtualClock>();
    FakeRestServer server;
    const QByteArray html = "<html><body>旧版隐私政策</body></html>";
    server.on("GET", documentPath("privacy-0"), FakeReply::raw(200, html, "text/html"));
    const auto record = [&](const QString &revision, const QString &sha) {
        return OrderedJson{{"type", "privacy_policy"},
                           {"revision", toStdString(revision)},
                           {"sha256", toStdString(sha)}};
    };
    EXPECT_EQ(runTask(loadHistoricalLegalDocument(record("privacy-0", Sha256::hex(html)),
                                                  server.origin(), clock)),
              QString::fromUtf8(html));
    // This digest has an accepted form but the wrong value, so the document is fetched first and
    // refused after hashing.
    EXPECT_EQ(legalErrorOf(loadHistoricalLegalDocument(
                  record("privacy-0", QString(64, QLatin1Char('0'))), server.origin(), clock)),
              QStringLiteral("Historical document hash mismatch"));
    EXPECT_EQ(legalErrorOf(loadHistoricalLegalDocument(record("privacy 0", Sha256::hex(html)),
                                                       server.origin(), clock)),
              QStringLiteral("Invalid historical document"));
    EXPECT_EQ(legalErrorOf(loadHistoricalLegalDocument(
                  record("privacy-0", Sha256::hex(html).toUpper()), server.origin(), clock)),
              QStringLiteral("Invalid historical document"));
    // Four loads make two requests, one for the match and one for the mismatch. A space in the
    // revision or an upper-case digest is refused before anything is fetched.
    EXPECT_EQ(server.count("GET", documentPath("privacy-0")), 2);
}
