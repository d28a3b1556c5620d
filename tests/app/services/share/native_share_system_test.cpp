/*
 * Checks how a share is handed to the system's own apps: what is refused beforehand, what goes
 * over the Douyin channel, and which text each native answer becomes. A test engine supplies the
 * messenger, and installDouyin() plays the native side on it, logging each call before answering.
 * Refusals arrive as ShareSystemException and are compared by their text through failureText(). A
 * missing plug-in is a different exception and has to come through as it is.
 */
#include "app/services/share/native_share_system.h"
#include "engine/binary_messenger.h"
#include "framework/plugins/platform_exception.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/thrown_by.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kChannel = QString::fromLatin1(NativeShareSystem::douyinChannel);
// The length is given outright, and the hex escape ends at the "P", which is not a hex digit, so
// this is four bytes. They stand for a picture that is not empty; no test here needs them to
// decode.
const QByteArray kPng("\x89PNG", 4);

class NativeShareSystemTest : public ::testing::Test
{
protected:
    TestEngine engine;
    QList<MethodCall> douyinCalls;

    // Each call builds a new object on the same messenger, so a handler installed before or after
    // it is used all the same. The key is a parameter because the tests also try a blank and a
    // padded one.
    NativeShareSystem system(const QString &douyinKey = QStringLiteral("dy-key"))
    {
        return NativeShareSystem(engine.messenger(), {QStringLiteral("wx-app"), douyinKey});
    }

    // Douyin's native side, answering every call with `answer`.
    void installDouyin(std::function<void(const MethodReply &)> answer)
    {
        engine.messenger()->setMethodHandler(
            kChannel, [this, answer](const MethodCall &call, MethodReply reply) {
                // Logged before the answer is given, so calls that end in an error are counted
                // too.
                douyinCalls.append(call);
                answer(reply);
            });
    }

    // Catches the share exception alone; others go on to the caller and fail the test. A share
    // that succeeds gives a marker text that matches none of the expected messages, so it cannot
    // pass for a refusal.
    QString failureText(QCoro::Task<> task)
    {
        try {
            runTask(std::move(task));
        } catch (const ShareSystemException &e) {
            return e.message();
        }
        return QStringLiteral("<no ShareSystemException>");
    }
};

TEST_F(NativeShareSystemTest, WechatIsNotPartOfThisBuild)
{
    const QString unsupported = QStringLiteral("当前平台不支持原生微信分享，请保存图片后手动分享");
    NativeShareSystem shares = system();
    EXPECT_EQ(failureText(shares.shareLink(SharePlatform::wechat,
                                           QStringLiteral("https://api.sorvane.example/s/t"),
                                           QStringLiteral("题"), QStringLiteral("述"), QString())),
              unsupported);
    // Both targets are tried with a picture that is not empty, so the refusal comes from the
    // platform and not from the poster check.
    for (const WechatShareTarget target : {WechatShareTarget::friends, WechatShareTarget::moments})
        EXPECT_EQ(failureText(shares.sharePng(kPng, QString(), SharePlatform::wechat, target)),
                  unsupported);
}

TEST_F(NativeShareSystemTest, PosterChecksComeBeforeAnyChannel)
{
    // This handler would accept a share, so a check that let one through would show up in
    // douyinCalls as well as in the text.
    installDouyin([](const MethodReply &reply) { reply.success(true); });
    NativeShareSystem shares = system();
    struct Case
    {
        QByteArray png;
        SharePlatform platform;
        WechatShareTarget target;
        QString message;
    };
    const QString empty = QStringLiteral("海报图片为空");
    const QString momentsOnlyWechat = QStringLiteral("朋友圈仅支持微信图片分享");
    // The third row breaks two rules at once, with an empty picture and Moments on Douyin, and
    // expects the text for the empty picture. That fixes the order of the two checks; the last row
    // then shows the Moments rule by itself.
    const Case cases[] = {
        {{}, SharePlatform::wechat, WechatShareTarget::friends, empty},
        {{}, SharePlatform::douyin, WechatShareTarget::friends, empty},
        {{}, SharePlatform::douyin, WechatShareTarget::moments, empty},
        {kPng, SharePlatform::douyin, WechatShareTarget::moments, momentsOnlyWechat},
    };
    for (const Case &c : cases)
        EXPECT_EQ(failureText(shares.sharePng(c.png, QString(), c.platform, c.target)), c.message);
    EXPECT_TRUE(douyinCalls.isEmpty());

    // Without a client key nothing is sent either.
    NativeShareSystem unconfigured = system(QStringLiteral("  "));
    EXPECT_EQ(failureText(unconfigured.sharePng(kPng, QString(), SharePlatform::douyin,
                                                WechatShareTarget::friends)),
              QStringLiteral("抖音分享尚未完成配置"));
    EXPECT_TRUE(douyinCalls.isEmpty());
}

TEST_F(NativeShareSystemTest, DouyinGetsTheImageStateAndKey)
{
    installDouyin([](const MethodReply &reply) { reply.success(true); });
    // The padded key has to arrive trimmed, as the last expectation shows, while the picture and
    // the state are passed on as they were given.
    NativeShareSystem shares = system(QStringLiteral(" dy-key "));
    runTask(shares.sharePng(kPng, QStringLiteral("s1"), SharePlatform::douyin,
                            WechatShareTarget::friends));
    ASSERT_EQ(douyinCalls.size(), 1);
    EXPECT_EQ(douyinCalls[0].method, QStringLiteral("shareImage"));
    const QVariantMap arguments = douyinCalls[0].arguments.toMap();
    EXPECT_EQ(arguments.value(QStringLiteral("bytes")).toByteArray(), kPng);
    EXPECT_EQ(arguments.value(QStringLiteral("state")).toString(), QStringLiteral("s1"));
    EXPECT_EQ(arguments.value(QStringLiteral("clientKey")).toString(), QStringLiteral("dy-key"));
}

TEST_F(NativeShareSystemTest, DouyinAnswersMapToTheirTexts)
{
    struct Case
    {
        const char *code; // nullptr: a plain answer
        QVariant answer;
        QString message;
    };
    // Several codes share a text, and a code that is not known falls back to the general failure.
    // Without a code, the boolean true is what counts as success: the string "true" is refused,
    // although QVariant::toBool() would turn it into true, so a plain conversion in the sharing
    // code would fail the last row.
    const Case cases[] = {
        {"douyin_not_installed", {}, QStringLiteral("请先安装抖音")},
        {"douyin_unavailable", {}, QStringLiteral("请先安装抖音")},
        {"douyin_photo_denied", {}, QStringLiteral("请在系统设置中允许添加照片")},
        {"douyin_not_configured", {}, QStringLiteral("抖音分享尚未完成配置")},
        {"douyin_init_failed", {}, QStringLiteral("抖音分享尚未完成配置")},
        {"douyin_invalid_link", {}, QStringLiteral("分享内容无效")},
        {"douyin_invalid_image", {}, QStringLiteral("分享内容无效")},
        {"douyin_something_new", {}, QStringLiteral("抖音分享失败，请稍后重试")},
        {"unavailable", {}, QStringLiteral("抖音分享失败，请稍后重试")},
        {nullptr, QVariant(false), QStringLiteral("当前抖音版本不支持此分享")},
        {nullptr, QVariant(), QStringLiteral("当前抖音版本不支持此分享")},
        {nullptr, QVariant(QStringLiteral("true")), QStringLiteral("当前抖音版本不支持此分享")},
    };
    NativeShareSystem shares = system();
    for (const Case &c : cases) {
        // Installed anew for each row. It holds the row by reference, which works because the
        // share runs to its end within the same pass of the loop.
        installDouyin([&c](const MethodReply &reply) {
            if (c.code)
                reply.error(QString::fromLatin1(c.code), QStringLiteral("native text"));
            else
                reply.success(c.answer);
        });
        EXPECT_EQ(failureText(shares.sharePng(kPng, QString(), SharePlatform::douyin,
                                              WechatShareTarget::friends)),
                  c.message)
            << (c.code ? c.code : "plain answer");
    }
}

TEST_F(NativeShareSystemTest, WithoutANativeSideTheMissingPlugInGoesOnUnchanged)
{
    // No handler is installed yet, so the call finds nobody on the channel. The exception has to
    // keep its reason and channel name instead of becoming a share text.
    NativeShareSystem shares = system();
    try {
        runTask(
            shares.sharePng(kPng, QString(), SharePlatform::douyin, WechatShareTarget::friends));
        FAIL() << "the share went through";
    } catch (const PluginUnavailableException &e) {
        EXPECT_EQ(e.reason(), PluginUnavailableException::Reason::MissingPlugin);
        EXPECT_EQ(e.channel(), kChannel);
    }

    // A native side that is there but does not know the method has to end the same way.
    installDouyin([](const MethodReply &reply) { reply.notImplemented(); });
    EXPECT_THROW(runTask(shares.sharePng(kPng, QString(), SharePlatform::douyin,
                                         WechatShareTarget::friends)),
                 PluginUnavailableException);
}

} // namespace
