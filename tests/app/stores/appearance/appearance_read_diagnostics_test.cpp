/*
 * These tests pin how a failed appearance read is turned into one diagnostic line and how recent
 * lines are kept. An exception is wrapped as an exception_ptr, classified by errorCategory and
 * combined by lineFor with the stage, the editor kind and the filtered code locations. A recorder
 * object then holds the last few lines for summary() and passes some of them to a print callback,
 * using a virtual clock to thin out bursts. Values outside the accepted shape appear as a dash,
 * "unknown" or "unavailable", so user data from an error message does not reach the line.
 */
#include "app/core/errors/api_exception.h"
#include "app/core/errors/format_exception.h"
#include "app/stores/appearance/appearance_read_diagnostics.h"
#include "framework/async/virtual_clock.h"
#include "framework/plugins/platform_exception.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// A location that passes the filter: a relative path under app/ with a line and column above zero.
// It is printed as path:212:9.
const AppearanceCodeLocation kRead{
    QStringLiteral("app/viewmodels/appearance/appearance_editor.cpp"), 212, 9};

// Builds the error under test. The message holds a phone number, which the first test searches for
// in the line and must not find. An empty optional leaves that detail unset, and the line then
// shows a dash for it.
std::exception_ptr api(std::optional<int> status, std::optional<qint64> code,
                       std::optional<QString> trace,
                       ApiExceptionType type = ApiExceptionType::business)
{
    ApiException::Details details;
    details.statusCode = status;
    details.code = code;
    details.traceId = trace;
    return std::make_exception_ptr(
        ApiException(type, QStringLiteral("用户 13800000001 的装扮"), details));
}

TEST(AppearanceReadDiagnosticsTest, ALineCarriesOnlyItsSafeParts)
{
    const QString line = AppearanceReadDiagnostics::lineFor(
        QStringLiteral("theme"), api(412, 40904, QStringLiteral("trace_ABC-123")), {kRead},
        AppearanceReadStage::refresh);
    EXPECT_EQ(line,
              QStringLiteral("[MembershipAppearance] stage=refresh editor=theme "
                             "error=api_business http=412 code=40904 trace=trace_ABC-123 "
                             "locations=app/viewmodels/appearance/appearance_editor.cpp:212:9"));
    // The exact match above already implies this; the separate check states the privacy rule, so
    // it still holds if the expected text is changed one day.
    EXPECT_FALSE(line.contains(QStringLiteral("13800000001")));
}

TEST(AppearanceReadDiagnosticsTest, OutOfRangeNumbersAndOddTraceIdsBecomeDashes)
{
    struct Case
    {
        std::optional<int> status;
        std::optional<qint64> code;
        std::optional<QString> trace;
        const char *expected;
    };
    // Each row sits on an edge. Status 99 and 600 are refused while 100 passes; code -1 and
    // 1000000 are refused while 0 and 999999 pass. A trace of seven characters is too short, eight
    // is enough and 65 is too many. "abc.defgh" is long enough at nine characters, so it is the
    // dot that refuses it.
    const Case cases[] = {
        {0, -1, QStringLiteral("abcdefg"), "http=- code=- trace=-"},
        {600, 1000000, QStringLiteral("abc.defgh"), "http=- code=- trace=-"},
        {99, 0, QString(65, QLatin1Char('a')), "http=- code=0 trace=-"},
        {100, 999999, QStringLiteral("abcdefgh"), "http=100 code=999999 trace=abcdefgh"},
        {std::nullopt, std::nullopt, std::nullopt, "http=- code=- trace=-"},
    };
    for (const Case &c : cases) {
        const QString line = AppearanceReadDiagnostics::lineFor(QStringLiteral("appearance"),
                                                                api(c.status, c.code, c.trace),
                                                                {kRead}, AppearanceReadStage::load);
        EXPECT_TRUE(line.contains(QString::fromUtf8(c.expected))) << line.toStdString();
    }
}

TEST(AppearanceReadDiagnosticsTest, EditorsAndErrorCategories)
{
    // The line is split at spaces and field 2, counted from zero, is taken: the tag is field 0,
    // the stage field 1 and the editor field 2. An empty location list is fine here because that
    // part comes last.
    const auto editorOf = [](const QString &kind) {
        return AppearanceReadDiagnostics::lineFor(kind, api(500, 1, {}), {},
                                                  AppearanceReadStage::load)
            .section(QLatin1Char(' '), 2, 2);
    };
    EXPECT_EQ(editorOf(QStringLiteral("restore")), QStringLiteral("editor=restore"));
    // A kind that is not recognised is replaced by a fixed word, not copied into the line.
    EXPECT_EQ(editorOf(QStringLiteral("avatarRestore")), QStringLiteral("editor=unknown"));

    // The last rows depend on the order of checks. std::invalid_argument and std::out_of_range
    // both derive from std::logic_error, so they must be recognised before it, or both would come
    // out as "state". The thrown int derives from no exception class and shows that the final
    // catch takes any type.
    const std::pair<std::exception_ptr, QString> cases[] = {
        {api(0, 0, {}, ApiExceptionType::connection), QStringLiteral("api_connection")},
        {api(0, 0, {}, ApiExceptionType::invalidResponse), QStringLiteral("api_invalidResponse")},
        {std::make_exception_ptr(PluginUnavailableException(
             PluginUnavailableException::Reason::MissingPlugin, QStringLiteral("c"),
             QStringLiteral("m"), QStringLiteral("x"))),
         QStringLiteral("missing_plugin")},
        {std::make_exception_ptr(PlatformException(QStringLiteral("failure"), QStringLiteral("x"))),
         QStringLiteral("platform")},
        {std::make_exception_ptr(FormatException(QStringLiteral("x"))), QStringLiteral("format")},
        {std::make_exception_ptr(std::invalid_argument("x")), QStringLiteral("argument")},
        {std::make_exception_ptr(std::out_of_range("x")), QStringLiteral("range")},
        {std::make_exception_ptr(std::logic_error("x")), QStringLiteral("state")},
        {std::make_exception_ptr(42), QStringLiteral("other")},
    };
    for (const auto &[error, category] : cases)
        EXPECT_EQ(AppearanceReadDiagnostics::errorCategory(error), category)
            << category.toStdString();
}

TEST(AppearanceReadDiagnosticsTest, OnlyTheAppsOwnRelativeLocationsAtMostFour)
{
    using L = AppearanceCodeLocation;
    EXPECT_EQ(AppearanceReadDiagnostics::locationsText({}), QStringLiteral("unavailable"));
    // Each entry fails for a reason of its own: an absolute path even though it contains app/, a
    // system header, a relative path outside app/, a path that climbs with "..", and line number
    // 0. With nothing left the result is the same word as for an empty list.
    EXPECT_EQ(AppearanceReadDiagnostics::locationsText(
                  {L{QStringLiteral("/home/dev/sorvane/app/viewmodels/x.cpp"), 3, 4},
                   L{QStringLiteral("/usr/include/c++/12/coroutine"), 3, 4},
                   L{QStringLiteral("framework/async/spawn.cpp"), 3, 4},
                   L{QStringLiteral("app/../etc/passwd.cpp"), 3, 4},
                   L{QStringLiteral("app/x.cpp"), 0, 4}}),
              QStringLiteral("unavailable"));
    // Six acceptable locations go in and the first four come out in their given order, so the cut
    // drops the end of the list.
    QList<L> many;
    for (quint32 i = 1; i <= 6; ++i)
        many << L{QStringLiteral("app/stores/appearance/a.cpp"), i, 2};
    EXPECT_EQ(AppearanceReadDiagnostics::locationsText(many),
              QStringLiteral("app/stores/appearance/a.cpp:1:2,app/stores/appearance/a.cpp:2:2,"
                             "app/stores/appearance/a.cpp:3:2,app/stores/appearance/a.cpp:4:2"));
    // A location made here names this machine's path unless the build maps it.
    const QString here = AppearanceReadDiagnostics::locationsText(
        {AppearanceCodeLocation::from(std::source_location::current())});
    EXPECT_FALSE(here.startsWith(QLatin1Char('/')));
}

TEST(AppearanceReadDiagnosticsTest, KeepsTheLastFiveAndPrintsAtMostOneLineABurst)
{
    auto clock = std::make_shared<VirtualClock>();
    QStringList printed;
    // The callback captures printed by reference, so printed has to be declared before the
    // recorder and outlive it.
    AppearanceReadDiagnostics diagnostics([&](const QString &line) { printed << line; }, clock);
    EXPECT_EQ(diagnostics.summary(), QStringLiteral("无近期装扮读取错误"));
    // Six records at the same virtual instant. Five are kept, so code 1 falls out and the oldest
    // line left is code 2; the space after "code=2" stops a longer number from matching. Only the
    // first of the six is printed.
    for (int i = 1; i <= 6; ++i)
        diagnostics.record(QStringLiteral("theme"), api(500, i, {}), {kRead},
                           AppearanceReadStage::load);
    ASSERT_EQ(diagnostics.lines().size(), 5);
    EXPECT_TRUE(diagnostics.lines().first().contains(QStringLiteral("code=2 ")));
    EXPECT_EQ(diagnostics.summary().split(QLatin1Char('\n')).size(), 5);
    EXPECT_EQ(printed.size(), 1);

    // Three seconds later printing is open again. The new line reports the five records, codes 2
    // to 6, that were kept but not printed.
    clock->advance(std::chrono::seconds(3));
    diagnostics.record(QStringLiteral("theme"), api(500, 7, {}), {}, AppearanceReadStage::refresh);
    ASSERT_EQ(printed.size(), 2);
    EXPECT_TRUE(printed.last().endsWith(QStringLiteral(" suppressed=5")));

    diagnostics.clear();
    EXPECT_EQ(diagnostics.summary(), QStringLiteral("无近期装扮读取错误"));
}

} // namespace
