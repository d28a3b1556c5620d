// The account page's pure rules: the masked phone, the new password's
// check, what a provider row shows and does, the discovery row's texts and
// questions, and the post visibility's wire values.
#include "app/core/errors/format_exception.h"
#include "app/viewmodels/account_security/account_security_rules.h"
#include "app/viewmodels/account_security/post_visibility.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

TEST(AccountSecurityRules, ThePhoneIsMaskedWhateverShapeItComesIn)
{
    const struct
    {
        std::optional<QString> phone;
        QString shown;
    } cases[] = {
        {QStringLiteral("13800000001"), QStringLiteral("138****0001")},
        {QStringLiteral("+86 138 0000 0001"), QStringLiteral("138****0001")},
        {QStringLiteral(" 12345 "), QStringLiteral("12345")},
        {QStringLiteral(" 138****0001 "), QStringLiteral("138****0001")},
        {QStringLiteral("+86-1**-0001"), QStringLiteral("+86-1**-0001")},
        {QStringLiteral("1234567"), QStringLiteral("123****4567")},
        {QStringLiteral("   "), QStringLiteral("--")},
        {std::nullopt, QStringLiteral("--")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.phone.value_or(QStringLiteral("(none)")).toStdString());
        EXPECT_EQ(maskAccountPhone(c.phone), c.shown);
    }
}

TEST(AccountSecurityRules, ANewPasswordNeedsEightToSixtyFourCharactersWithALetterAndADigit)
{
    const struct
    {
        QString password;
        bool valid;
    } cases[] = {
        {QStringLiteral("abcdefgh"), false},
        {QStringLiteral("12345678"), false},
        {QStringLiteral("abc12345"), true},
        {QStringLiteral("abc1234"), false},
        {QStringLiteral("a") + QString(63, QLatin1Char('1')), true},
        {QStringLiteral("a") + QString(64, QLatin1Char('1')), false},
        // Letters outside ASCII do not count as the letter.
        {QStringLiteral("密码密码1234"), false},
        // An emoji is one character, though two UTF-16 units.
        {QStringLiteral("a1") + QString::fromUtf8("😀").repeated(6), true},
        {QStringLiteral("a1") + QString::fromUtf8("😀").repeated(62), true},
        {QStringLiteral("a1") + QString::fromUtf8("😀").repeated(63), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        EXPECT_EQ(isValidNewPassword(c.password), c.valid);
    }
}

struct ProviderExpectation
{
    QString code;
    bool bound;
    bool hint;
    ProviderTap tap;
    QString explanation;
};

void expectRows(const QList<ProviderRowState> &rows, const QList<ProviderExpectation> &expected)
{
    ASSERT_EQ(rows.size(), expected.size());
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].code.toStdString());
        EXPECT_EQ(rows[i].code, expected[i].code);
        EXPECT_EQ(rows[i].bound, expected[i].bound);
        EXPECT_EQ(rows[i].showsHint(), expected[i].hint);
        EXPECT_EQ(rows[i].tap(), expected[i].tap);
        EXPECT_EQ(rows[i].explanation(), expected[i].explanation);
    }
}

TEST(AccountSecurityRules, OnThisPlatformTheRowsOnlyExplain)
{
    const ThirdPartyAuthCapabilities here = ThirdPartyAuthCapabilities::forThisPlatform();
    EXPECT_TRUE(here.showsAccountBindings());
    const QList<ProviderRowState> rows =
        accountProviderRows({QStringLiteral("phone"), QStringLiteral("weixin")}, here, {});
    EXPECT_EQ(rows[0].label, QStringLiteral("微信"));
    EXPECT_EQ(rows[1].label, QStringLiteral("Apple ID"));
    EXPECT_EQ(rows[2].label, QStringLiteral("抖音"));
    expectRows(rows, {{"weixin", true, false, ProviderTap::ExplainNotBindable,
                       "请在 Android 客户端中管理微信绑定"},
                      {"apple", false, false, ProviderTap::ExplainNotBindable,
                       "Apple ID 绑定入口暂未开放"},
                      {"douyin", false, false, ProviderTap::ExplainNotBindable,
                       "请在 Android 客户端中管理抖音绑定"}});
}

TEST(AccountSecurityRules, ABoundProviderNeverBindsAndAnUnavailableOneIgnoresTaps)
{
    // A table that signs in with Apple and may bind every provider here.
    const ThirdPartyAuthCapabilities apple(
        {QStringLiteral("apple"), QStringLiteral("weixin"), QStringLiteral("douyin")},
        {QStringLiteral("apple"), QStringLiteral("weixin"), QStringLiteral("douyin")});

    // Availability known: WeChat is there, Douyin is not.
    expectRows(
        accountProviderRows({QStringLiteral("weixin")}, apple,
                            QStringList{QStringLiteral("apple"), QStringLiteral("weixin")}),
        {{"weixin", true, false, ProviderTap::ExplainBound, "微信已绑定，暂不支持解绑或换绑"},
         {"apple", false, true, ProviderTap::StartBinding, ""},
         {"douyin", false, false, ProviderTap::Nothing, ""}});

    // Still loading (or failed): only Apple counts as available, so a bound
    // WeChat that is reported unavailable still explains, and never binds.
    expectRows(
        accountProviderRows({QStringLiteral("weixin"), QStringLiteral("apple")}, apple,
                            std::nullopt),
        {{"weixin", true, false, ProviderTap::ExplainBound, "微信已绑定，暂不支持解绑或换绑"},
         {"apple", true, false, ProviderTap::ExplainBound, "Apple ID已绑定，暂不支持解绑或换绑"},
         {"douyin", false, false, ProviderTap::Nothing, ""}});

    // Without Apple sign-in no availability is asked: bindable is the table.
    const ThirdPartyAuthCapabilities weixinOnly({QStringLiteral("weixin")},
                                                {QStringLiteral("weixin")});
    expectRows(
        accountProviderRows({}, weixinOnly, std::nullopt),
        {{"weixin", false, true, ProviderTap::StartBinding, ""},
         {"apple", false, false, ProviderTap::ExplainNotBindable, "Apple ID 绑定入口暂未开放"},
         {"douyin", false, false, ProviderTap::ExplainNotBindable,
          "请在 Android 客户端中管理抖音绑定"}});

    const ThirdPartyAuthCapabilities hidden({}, {}, AccountBindingSection::Hidden);
    EXPECT_FALSE(hidden.showsAccountBindings());
}

TEST(AccountSecurityRules, TheDiscoveryRowReadsTheStateOfTheConsent)
{
    using State = AsyncValue<ContactDiscoverySettings>;
    const auto settings = [](bool discoverable, bool acknowledged, qint64 version) {
        return ContactDiscoverySettings{discoverable, acknowledged, version};
    };
    const State failed = State::error(FormatException(QStringLiteral("通讯录隐私设置格式错误")));
    const struct
    {
        const char *name;
        State state;
        QString text;
    } cases[] = {
        {"failed", failed, QStringLiteral("重试")},
        {"loading", State::loading(), QStringLiteral("加载中…")},
        {"retrying", failed.reloading(), QStringLiteral("加载中…")},
        {"saving", State::data(settings(true, true, 1)).reloading(), QStringLiteral("加载中…")},
        {"not confirmed", State::data(settings(true, false, 1)), QStringLiteral("待确认")},
        {"on", State::data(settings(true, true, 1)), QStringLiteral("已开启")},
        {"off", State::data(settings(false, true, 1)), QStringLiteral("已关闭")},
        {"newer notice", State::data(settings(true, true, 2)), QStringLiteral("已关闭")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(contactDiscoveryRowText(c.state), c.text);
    }
}

TEST(AccountSecurityRules, EachDiscoveryQuestionSavesWhatItsButtonsSay)
{
    const ContactDiscoveryQuestion notice =
        contactDiscoveryQuestion({.discoverable = true, .noticeAcknowledged = false});
    EXPECT_EQ(notice.title, QStringLiteral("通讯录发现说明"));
    EXPECT_TRUE(notice.message.startsWith(QStringLiteral("默认偏好为允许被找到")));
    EXPECT_EQ(notice.cancelLabel, QStringLiteral("暂不允许"));
    EXPECT_EQ(notice.cancelSaves, std::optional<bool>(false)) << "refusing is an answer too";
    EXPECT_EQ(notice.confirmLabel, QStringLiteral("允许被找到"));
    EXPECT_TRUE(notice.confirmSaves);

    const ContactDiscoveryQuestion off = contactDiscoveryQuestion(
        {.discoverable = true, .noticeAcknowledged = true, .requiredNoticeVersion = 1});
    EXPECT_EQ(off.title, QStringLiteral("关闭通讯录发现？"));
    EXPECT_EQ(off.cancelSaves, std::nullopt);
    EXPECT_EQ(off.confirmLabel, QStringLiteral("关闭"));
    EXPECT_FALSE(off.confirmSaves);

    const ContactDiscoveryQuestion on = contactDiscoveryQuestion(
        {.discoverable = false, .noticeAcknowledged = true, .requiredNoticeVersion = 1});
    EXPECT_EQ(on.title, QStringLiteral("开启通讯录发现？"));
    EXPECT_EQ(on.cancelSaves, std::nullopt);
    EXPECT_EQ(on.confirmLabel, QStringLiteral("开启"));
    EXPECT_TRUE(on.confirmSaves);
}

TEST(AccountSecurityRules, PostVisibilityReadsUnknownValuesAsEveryone)
{
    const struct
    {
        QString wire;
        PostVisibility visibility;
    } cases[] = {
        {QStringLiteral("public"), PostVisibility::everyone},
        {QStringLiteral("friends"), PostVisibility::friendsAndFollowers},
        {QStringLiteral("private"), PostVisibility::onlyMe},
        {QStringLiteral("PRIVATE"), PostVisibility::everyone},
        {QString(), PostVisibility::everyone},
    };
    for (const auto &c : cases)
        EXPECT_EQ(postVisibilityFromApi(c.wire), c.visibility) << c.wire.toStdString();
    for (PostVisibility v : allPostVisibilities())
        EXPECT_EQ(postVisibilityFromApi(postVisibilityApiValue(v)), v);
    EXPECT_EQ(postVisibilityLabel(PostVisibility::friendsAndFollowers),
              QStringLiteral("好友与粉丝"));
}

} // namespace
