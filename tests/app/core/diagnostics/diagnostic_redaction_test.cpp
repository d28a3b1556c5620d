/*
 * Checks what remains of server messages, codes, trace ids and request paths once they are
 * prepared for diagnostics. Replies are passed in as JSON because a field may hold any type, and
 * wrong types must still give a usable result. Messages are cleaned and shortened, codes and trace
 * ids are accepted in a strict form, and paths lose their query and share token. Exact output is
 * compared, so the wording of the placeholders is part of what is fixed here.
 */
#include "app/core/diagnostics/diagnostic_redaction.h"

#include <gtest/gtest.h>

using namespace orvat;
using nlohmann::json;

// One credential word replaces the whole message, while links, phone numbers, mail addresses and
// codes are replaced in place. A null, a number or a blank text counts as nothing returned.
TEST(DiagnosticRedaction, CleansServerMessages)
{
    struct Case
    {
        json message;
        QString expected;
    };
    const QString credentials = QStringLiteral("[包含凭据信息，已隐藏]");
    // The words match differently: token must stand alone, so tokens and tokenizer pass, but
    // refresh_token is caught even inside myrefresh_tokenx.
    const Case cases[] = {
        {nullptr, "未返回"},
        {42, "未返回"},
        {"   ", "未返回"},
        {"余额不足", "余额不足"},
        {"Invalid TOKEN supplied", credentials},
        {"密码password错误", credentials},
        {"bad access_token", credentials},
        {"myrefresh_tokenx", credentials},
        {"Set-Cookie missing", credentials},
        {"tokens expired", "tokens expired"}, // whole words only
        {"tokenizer failed", "tokenizer failed"},
        {"详情见 https://x.example/a?b=1 请重试", "详情见 [链接已隐藏] 请重试"},
        {"访问 WWW.example.com　然后", "访问 [链接已隐藏] 然后"},
        {"联系13812345678处理", "联系[手机号已隐藏]处理"},
        {"号码 12812345678 与 138123456789", "号码 12812345678 与 138123456789"},
        {"邮箱 a.b+c@mail.example.cn 已绑定", "邮箱 [邮箱已隐藏] 已绑定"},
        {"验证码：123456 已发送", "验证码[已隐藏] 已发送"},
        {"短信码 = 8888", "验证码[已隐藏]"},
        {"校验码12", "校验码12"},
        {"a\tb\nc\u0085d\u2028e\u202Ef\u2067g", "a b c d e f g"},
        {"  many    spaces  ", "many spaces"},
    };
    // A phone number must not be cut out of a longer run of digits, so the twelve digits of
    // 138123456789 stay. Control and text direction characters turn into blanks, and runs of
    // blanks shrink to one.
    for (const auto &c : cases)
        EXPECT_EQ(DiagnosticRedaction::message(c.message), c.expected) << c.message.dump();
}

TEST(DiagnosticRedaction, CapsLongMessagesByCodePoints)
{
    // This emoji takes two QChars, so counting those would keep half as many. Of 300 emoji, 256
    // remain whole, followed by the ellipsis.
    const QString emoji = QString::fromUtf8("😀");
    QString long300;
    for (int i = 0; i < 300; ++i)
        long300 += emoji;
    const QString cut = DiagnosticRedaction::message(json(long300.toStdString()));
    EXPECT_EQ(cut, emoji.repeated(256) + QStringLiteral("…"));
    // Exactly 256 characters still fit, so no ellipsis is added.
    EXPECT_EQ(DiagnosticRedaction::message(json(std::string(256, 'a'))),
              QString(256, QLatin1Char('a')));

    // Only the first 2048 characters are looked at: a secret after them is cut off, not matched.
    std::string padded(2048, 'x');
    padded.append(" token");
    // Had the word at the end been seen, the result would be the credentials notice instead of the
    // shortened text.
    EXPECT_EQ(DiagnosticRedaction::message(json(padded)),
              QString(256, QLatin1Char('x')) + QStringLiteral("…"));
}

TEST(DiagnosticRedaction, ReadsCodesAndTraceIdsDefensively)
{
    struct CodeCase
    {
        json body;
        std::optional<qint64> code;
    };
    // A whole number passes even when written as 5.0, and so does a short text of digits with a
    // sign. Thirteen digits are refused although they would fit in qint64, and true is not read as
    // 1. The "1\n" row matters because a pattern ending in $ can match just before a final
    // newline.
    const CodeCase codes[] = {
        {{{"code", 40001}}, 40001},
        {{{"code", 5.0}}, 5},
        {{{"code", 5.5}}, std::nullopt},
        {{{"code", "-123"}}, -123},
        {{{"code", "1234567890123"}}, std::nullopt},
        {{{"code", " 1"}}, std::nullopt},
        {{{"code", "1\n"}}, std::nullopt},
        {{{"code", true}}, std::nullopt},
        {json::array({1}), std::nullopt},
        {json::object(), std::nullopt},
    };
    for (const auto &c : codes)
        EXPECT_EQ(DiagnosticRedaction::code(c.body), c.code) << c.body.dump();

    struct TraceCase
    {
        json body;
        QString shown;
    };
    // trace_id is looked at first, and traceId serves when it is null or absent. 未返回 means that
    // there was no id, [已隐藏] that there was one in a form not shown, such as 81 letters where 80
    // still pass.
    const TraceCase traces[] = {
        {{{"trace_id", "abc-DEF_1"}}, "abc-DEF_1"},
        {{{"traceId", "t2"}}, "t2"},
        {{{"trace_id", nullptr}, {"traceId", "t3"}}, "t3"},
        {{{"trace_id", ""}}, "未返回"},
        {json::object(), "未返回"},
        {{{"trace_id", std::string(80, 'a')}}, QString(80, QLatin1Char('a'))},
        {{{"trace_id", std::string(81, 'a')}}, "[已隐藏]"},
        {{{"trace_id", "a b"}}, "[已隐藏]"},
        {{{"trace_id", "abc\n"}}, "[已隐藏]"},
        {{{"trace_id", 123}}, "[已隐藏]"},
    };
    for (const auto &t : traces)
        EXPECT_EQ(DiagnosticRedaction::traceId(t.body), t.shown) << t.body.dump();
}

// Just the segment holding the share token is replaced, so /extra after it stays. An address
// without a path is recorded as "/".
TEST(DiagnosticRedaction, RecordsPathsWithoutQueriesOrShareTokens)
{
    struct Case
    {
        const char *url;
        QString path;
    };
    const Case cases[] = {
        {"https://api.example.com/api/v1/me?phone=13812345678", "/api/v1/me"},
        {"https://api.example.com/api/public/v1/shares/AbC-123_xyz",
         "/api/public/v1/shares/[已隐藏]"},
        {"https://api.example.com/api/public/v1/shares/AbC/extra",
         "/api/public/v1/shares/[已隐藏]/extra"},
        {"https://www.example.com/s/AbCdEf", "/s/[已隐藏]"},
        {"https://api.example.com/api/v1/posts/5", "/api/v1/posts/5"},
        {"https://api.example.com", "/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DiagnosticRedaction::path(QUrl(QString::fromLatin1(c.url))), c.path) << c.url;

    const QString longPath = DiagnosticRedaction::path(
        QUrl(QStringLiteral("https://h/") + QString(600, QLatin1Char('p'))));
    // The path has 601 characters with its slash. 512 are kept and the ellipsis adds one, which
    // makes 513.
    EXPECT_EQ(longPath.size(), 513);
    EXPECT_TRUE(longPath.endsWith(QStringLiteral("…")));

    EXPECT_EQ(DiagnosticRedaction::call("get", QStringLiteral("/x")), QStringLiteral("GET /x"));
    // A method that does not look like a plain short word is left out and the path stands alone.
    // M-SEARCH has a hyphen, and the next one is 18 letters long.
    EXPECT_EQ(DiagnosticRedaction::call("M-SEARCH", QStringLiteral("/x")), QStringLiteral("/x"));
    EXPECT_EQ(DiagnosticRedaction::call("VERYLONGMETHODNAME", QStringLiteral("/x")),
              QStringLiteral("/x"));
}
