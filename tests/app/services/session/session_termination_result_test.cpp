/*
 * Pins down the text shown after a sign-out, given what the server and the device each managed to
 * do. The rows start from a fully successful result and spoil one or two fields, so a wrong notice
 * points at the field behind it. The same table also fixes when a result counts as locally
 * complete.
 */
#include "app/services/session/session_termination_result.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

using Status = SessionCleanupStatus;

SessionTerminationResult complete(bool serverConfirmed)
{
    return SessionTerminationResult{serverConfirmed,  true, true, true, Status::confirmed,
                                    Status::confirmed};
}

TEST(SessionTerminationResultTest, NoticeFollowsServerAndLocalOutcome)
{
    const QString signedOut = QStringLiteral("账号已退出");
    const QString offline = QStringLiteral("已退出本机，请联网后重试");
    const QString unconfirmed =
        QStringLiteral("已退出本机，但服务器未确认会话撤销；联网后请重新登录并退出所有设备");

    struct Case
    {
        const char *name;
        SessionTerminationResult result;
        std::optional<QString> notice;
    };
    // Takes the result by value, so each row edits its own copy of the starting result.
    const auto with = [](SessionTerminationResult r, auto change) {
        change(r);
        return r;
    };
    const Case cases[] = {
        {"all confirmed", complete(true), std::nullopt},
        {"server unconfirmed", complete(false), unconfirmed},
        {"caches left", with(complete(true), [](auto &r) { r.cachesCleared = false; }), signedOut},
        {"session left", with(complete(true), [](auto &r) { r.sessionCleared = false; }),
         signedOut},
        {"IM still connected", with(complete(true), [](auto &r) { r.imDisconnected = false; }),
         signedOut},
        {"push unknown", with(complete(true), [](auto &r) { r.pushCleanup = Status::unknown; }),
         signedOut},
        {"notifications failed",
         with(complete(true), [](auto &r) { r.notificationCleanup = Status::failed; }), signedOut},
        {"offline and caches left", with(complete(false), [](auto &r) { r.cachesCleared = false; }),
         offline},
        {"offline and push failed",
         with(complete(false), [](auto &r) { r.pushCleanup = Status::failed; }), offline},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result.noticeMessage(), c.notice);
        // Derived from the notice: the two excluded texts belong to rows where a local step is
        // left over. The "server unconfirmed" row expects the third text, so it still has to count
        // as locally complete, as does the row without a notice.
        EXPECT_EQ(c.result.isLocallyComplete(), c.notice != signedOut && c.notice != offline);
    }
}

} // namespace
