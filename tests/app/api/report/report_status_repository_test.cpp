// The reporter's read-back of reports: the list's query and its decoding
// (a record it cannot read fails the list plainly), one record by id, and
// the model's status labels.
#include "app/api/client/http_client_factory.h"
#include "app/api/report/report_status_repository.h"
#include "app/core/errors/format_exception.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Route shared by the tests below: the list is read here, and one record is read at this path plus
// "/" and its id.
const QString kReports = QStringLiteral("/api/v1/me/reports");

// Fixture that joins a repository to a loopback server through the app's own client factory.
// Members are initialised in the order written, and the repository's initialiser calls build(),
// which reads the clock, the server and the session. Those three must therefore stay declared
// above the repository; moved below it, they would be used before they exist.
class ReportStatusRepositoryTest : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    FakeSession session{tokensOf("access-1", "refresh-1")};
    NetworkReportStatusRepository repository{std::make_shared<NetworkClient>(build(), nullptr)};

    // Server and client are given the same virtual clock, so both sides agree on the time and no
    // test has to wait on the real one.
    std::shared_ptr<HttpClient> build()
    {
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server.baseUrl();
        return HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options);
    }
};

TEST_F(ReportStatusRepositoryTest, TheListSendsTheCursorOnlyWhenGivenAndReadsEveryField)
{
    // A standing reply answers both reads below. The items mix forms on purpose: the first id is
    // the text "12" and the second the number 11, and the second record leaves out all members but
    // id and status, which must not fail it.
    server.on("GET", kReports,
              FakeReply::envelope(
                  {{"items",
                    {{{"id", "12"},
                      {"status", "accepted"},
                      {"reason_code", "copyright"},
                      {"reason_note", nullptr},
                      {"decision_reason_note", "已删除"},
                      {"created_at", "2026-03-08T01:02:03Z"},
                      {"handled_at", "not a time"}},
                     {{"id", 11}, {"status", 3}}}},
                   {"next_cursor", "c-2"},
                   {"has_more", true}}));
    const CursorPage<ReportRecord> first = runTask(repository.records(std::nullopt));
    const CursorPage<ReportRecord> second = runTask(repository.records(QStringLiteral("c-2")));
    const auto sent = server.requestsTo("GET", kReports);
    ASSERT_EQ(sent.size(), 2);
    // With no cursor the query is empty altogether, not a "cursor=" with nothing behind it.
    EXPECT_EQ(sent[0].rawQuery, QString());
    EXPECT_EQ(sent[1].rawQuery, QStringLiteral("cursor=c-2"));

    ASSERT_EQ(first.items.size(), 2);
    const ReportRecord &record = first.items[0];
    EXPECT_EQ(record.id, 12);
    EXPECT_EQ(record.status, QStringLiteral("accepted"));
    EXPECT_EQ(record.reasonCode, QStringLiteral("copyright"));
    EXPECT_EQ(record.reasonNote, QString()) << "null reads as empty";
    EXPECT_EQ(record.decisionReasonNote, QStringLiteral("已删除"));
    // The trailing Z has to be honoured: the time is compared as 01:02:03 UTC, so reading it as
    // local time would fail wherever the local zone is not UTC.
    EXPECT_EQ(record.createdAt, QDateTime(QDate(2026, 3, 8), QTime(1, 2, 3), Qt::UTC));
    // An unreadable time leaves the optional empty and the record stands. That is milder than an
    // unusable id, which fails the whole list in the next test.
    EXPECT_FALSE(record.handledAt.has_value());
    EXPECT_EQ(first.items[1].status, QStringLiteral("3")) << "any value as text";
    EXPECT_EQ(first.nextCursor, QStringLiteral("c-2"));
    EXPECT_TRUE(first.hasMore);
    EXPECT_EQ(second.items.size(), 2);
}

TEST_F(ReportStatusRepositoryTest, ARecordWithoutAUsableIdFailsTheWholeList)
{
    // Three ways to lack an id: null, text that is no number, and no member at all. The empty
    // object is just a marker for the last case and is never sent.
    for (const json &id : {json(nullptr), json("abc"), json::object()}) {
        SCOPED_TRACE(id.dump());
        json item = {{"status", "pending"}};
        if (!id.is_object())
            item["id"] = id;
        // A good record with id 1 comes first, so a decoder that skipped the bad one would return
        // a page with one item instead of throwing. One reply is queued per round and used up by
        // that round's read.
        server.enqueue("GET", kReports,
                       FakeReply::envelope({{"items", {{{"id", 1}}, item}}, {"has_more", false}}));
        EXPECT_THROW(runTask(repository.records(std::nullopt)), FormatException);
    }
}

TEST_F(ReportStatusRepositoryTest, ADetailIsReadByIdAndFailsAsTheClientSays)
{
    const QString path = kReports + QStringLiteral("/12");
    // Queued replies are taken in order: the first detail read gets the record, the second the
    // refusal.
    server.enqueue("GET", path, FakeReply::envelope({{"id", 12}, {"status", "rejected"}}));
    server.enqueue("GET", path, FakeReply::envelope(nullptr, 40401, QStringLiteral("举报记录不存在"),
                                                    404));
    EXPECT_EQ(runTask(repository.detail(12)).status, QStringLiteral("rejected"));
    const auto missing = failureOf<ApiException>(repository.detail(12));
    // The envelope's own code, 40401, and the HTTP status, 404, are separate numbers; statusCode()
    // gives the HTTP one.
    EXPECT_EQ(missing.statusCode(), 404);
    EXPECT_EQ(missing.message(), QStringLiteral("举报记录不存在"));
}

TEST(ReportStatusLabel, EveryStatusHasItsLabel)
{
    // Labels are not one to one with statuses: pending and processing share one, and closed and
    // the empty status share another. The table is plain UTF-8 text, which is why both columns go
    // through fromUtf8 before they are compared.
    const std::pair<const char *, const char *> cases[] = {
        {"pending", "处理中"},        {"processing", "处理中"},  {"accepted", "举报已处理"},
        {"rejected", "举报未被采纳"}, {"closed", "状态待更新"}, {"", "状态待更新"},
    };
    for (const auto &[status, label] : cases)
        EXPECT_EQ(reportStatusLabel(QString::fromUtf8(status)), QString::fromUtf8(label)) << status;
}

} // namespace
