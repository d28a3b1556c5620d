// The watermark sheet over a window against a loopback service: which switch
// changes it allows, what a save sends, a conflict with another window, and
// closing itself when the account changes. Also the preview's sizes.
#include "app/api/client/network_client_provider.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/components/mine/mine_setting_switch_row.h"
#include "app/components/post_composer/post_watermark_preview.h"
#include "app/components/post_composer/post_watermark_sheet.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "tests/app/components/common/overlay/overlay_test_window.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <QAbstractButton>
#include <QLabel>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

const QString kPolicy = QStringLiteral("/api/v2/me/post-watermark");

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// The token follows the version: version 12 carries "t12". Both permissions are true here, and a
// test that needs otherwise changes the parsed policy.
nlohmann::json policyJson(qint64 version, bool enabled, nlohmann::json scopes)
{
    return {{"eligible", true},         {"available", true},
            {"enabled", enabled},       {"scopes", scopes},
            {"watermark_text", "阿澈"}, {"token", "t" + std::to_string(version)},
            {"version", version}};
}

// Goes through the app's own parser, so a starting policy and a server reply are built from the
// same shape.
PostWatermarkPolicy policyOf(const nlohmann::json &json)
{
    return PostWatermarkPolicy::fromJson(json);
}

class PostWatermarkSheetTest : public test::OverlayTestWindow
{
protected:
    // Shared by the server and the container's clockProvider, and separate from the clock that
    // advance() moves. Nothing in these tests advances it.
    std::shared_ptr<VirtualClock> restClock = std::make_shared<VirtualClock>();
    test::FakeRestServer server{restClock};
    test::TestEngine engine;
    std::unique_ptr<ProviderContainer> container;

    void SetUp() override
    {
        // The base goes first, because the lines below use its window and its clock.
        OverlayTestWindow::SetUp();
        // Tall enough for the whole sheet, so every row can be clicked.
        window.resize(420, 1100);
        advance(50ms);
        // The starting tokens give the container a session from the outset, which
        // SigningOutClosesTheSheetWithoutSaving later clears.
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(restClock)),
            initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(
                AuthTokenSnapshot{QStringLiteral("t"), QStringLiteral("r"),
                                  QStringLiteral("entry_home"), QStringLiteral("42")})),
        });
    }
    void TearDown() override
    {
        server.holdEverything();
        // The sheet was given a plain pointer to the container, so closing transitions have to
        // finish before the container is reset, and that happens before the base takes the window
        // down.
        finishTransitions();
        container.reset();
        OverlayTestWindow::TearDown();
    }

    using Probe = test::TaskProbe<std::optional<PostWatermarkPolicy>>;
    // Returns with the sheet normally still open. The probe is done when the whole flow ends,
    // holding the saved policy, or nothing after a cancel, a sign-out or a failed read. Passing no
    // initial policy makes the flow read it from the server first.
    std::unique_ptr<Probe>
    open(std::optional<PostWatermarkPolicy> initial,
         PostWatermarkSheetOrigin origin = PostWatermarkSheetOrigin::Settings)
    {
        auto probe = std::make_unique<Probe>(
            showPostWatermarkSheet(page, container.get(), std::move(initial), origin));
        advance(300ms);
        return probe;
    }
    OrvatBottomSheet *sheet() const { return window.findChild<OrvatBottomSheet *>(); }
    // Searches only inside the open sheet, so it gives null both when no sheet is open and when
    // the sheet has no such widget.
    template <typename T = QAbstractButton> T *find(const char *name) const
    {
        return sheet() ? sheet()->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    // Clicks by position, as a pointer would. A tap on a locked control therefore simply has no
    // effect, and several tests rely on that.
    void tap(const char *name)
    {
        QWidget *target = find<QWidget>(name);
        ASSERT_TRUE(target) << name;
        clickAt(centreOf(target));
        advance(50ms);
    }
    // Like scopeChosen below, to be called only while the sheet is open, since the widget found is
    // used without a check.
    bool switchOn() const { return find<MineSettingSwitchRow>("post-watermark-switch")->value(); }
    bool scopeChosen(const char *scope) const
    {
        return find(("post-watermark-scope-" + std::string(scope)).c_str())->isChecked();
    }
    QString errorText() const
    {
        QLabel *label = find<QLabel>("post-watermark-error");
        // A hidden label counts as no error, whatever text it still holds.
        return label && label->isVisible() ? label->text() : QString();
    }
    QString toastText() const
    {
        // The toast belongs to the page and not to the sheet, so it can be read after the sheet
        // has closed.
        OrvatToastPresenter *presenter = OrvatToastPresenter::of(page);
        OrvatToastMessage *toast = presenter ? presenter->currentToast() : nullptr;
        return toast ? toast->message() : QString();
    }
    // Replies come through the event loop, while the sheet's animations follow the virtual clock.
    // Each try moves that clock by 20 ms before asking `done`, so both get ahead.
    bool settle(const std::function<bool()> &done)
    {
        return test::waitUntil([&] {
            advance(20ms);
            return done();
        });
    }
};

TEST_F(PostWatermarkSheetTest, SavingSendsTheScopesInTableOrderAgainstTheQuotedVersion)
{
    server.on(
        "PUT", kPolicy,
        test::FakeReply::envelope(policyJson(13, true, {"creator", "personal", "community"})));
    auto probe =
        open(policyOf(policyJson(12, true, {"personal"})), PostWatermarkSheetOrigin::Publisher);
    ASSERT_TRUE(sheet());
    EXPECT_TRUE(find<QLabel>("post-watermark-publisher-note"));
    snapshot(QStringLiteral("post_watermark_sheet"));

    // Tapped in the order community, creator, while the request must list creator, personal,
    // community: the order sent does not depend on the order of taps.
    tap("post-watermark-scope-community");
    tap("post-watermark-scope-creator");
    EXPECT_TRUE(scopeChosen("community") && scopeChosen("creator") && scopeChosen("personal"));
    tap("post-watermark-save");
    ASSERT_TRUE(settle([&] { return probe->done(); }));

    const QList<test::RecordedRequest> puts = server.requestsTo("PUT", kPolicy);
    ASSERT_EQ(puts.size(), 1);
    // The version the sheet was opened with, in quotes as an entity tag.
    EXPECT_EQ(puts.first().header("if-match"), QByteArray("\"12\""));
    EXPECT_EQ(puts.first().jsonBody()["scopes"],
              nlohmann::json({"creator", "personal", "community"}));
    ASSERT_TRUE(probe->value());
    // The result is the policy from the server's reply, version 13, not the version 12 that was
    // edited.
    EXPECT_EQ(probe->value()->version, 13);
    EXPECT_EQ(toastText(), q("已保存"));
}

TEST_F(PostWatermarkSheetTest, TheSwitchTurnsOffFreelyButOnOnlyWhenAvailableAndEligible)
{
    struct Case
    {
        const char *what;
        bool available;
        bool eligible;
        bool enabled;
        // What a tap on the switch gives when it starts from off.
        bool canTurnOn;
    };
    for (const Case &c : {Case{"unavailable, on", false, true, true, false},
                          Case{"not eligible, on", true, false, true, false},
                          Case{"not eligible, off", true, false, false, false},
                          Case{"both, off", true, true, false, true}}) {
        SCOPED_TRACE(c.what);
        PostWatermarkPolicy policy = policyOf(policyJson(3, c.enabled, {"personal"}));
        // policyJson sets both permissions to true, so the case's own values are put in after
        // parsing.
        policy.available = c.available;
        policy.eligible = c.eligible;
        auto probe = open(policy);
        ASSERT_TRUE(sheet());
        // A policy that is on can be turned off even when a permission is absent. Once it is off,
        // a tap on a scope changes nothing.
        if (c.enabled) {
            tap("post-watermark-scope-community");
            EXPECT_TRUE(scopeChosen("community")) << "scopes stay editable while on";
            tap("post-watermark-switch");
            EXPECT_FALSE(switchOn());
            tap("post-watermark-scope-creator");
            EXPECT_FALSE(scopeChosen("creator")) << "scopes are locked while off";
        }
        // The switch is off by now in all four cases, either from the start or through the block
        // above, so this tap is always an attempt to turn it on.
        tap("post-watermark-switch");
        EXPECT_EQ(switchOn(), c.canTurnOn);
        tap("post-watermark-cancel");
        ASSERT_TRUE(settle([&] { return probe->done(); }));
        EXPECT_FALSE(probe->value());
        // Lets the closing sheet go before the next case opens one, as sheet() would otherwise be
        // able to find the old one.
        finishTransitions();
    }
    // Checked once after the loop, so it covers all four cases: changes that are cancelled are not
    // sent.
    EXPECT_EQ(server.requestsTo("PUT", kPolicy).size(), 0);
}

TEST_F(PostWatermarkSheetTest, OnWithoutAScopeIsRefusedBeforeAnyRequest)
{
    auto probe = open(policyOf(policyJson(3, true, {"personal"})));
    // Takes away the only chosen scope and leaves the switch on, which is the combination that is
    // refused.
    tap("post-watermark-scope-personal");
    tap("post-watermark-save");
    EXPECT_EQ(errorText(), q("请选择至少一种发布内容"));
    // Looks at requests of every kind, so a read before the refusal would fail the test too.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(probe->done());

    // Off with no scope is a valid choice.
    server.on("PUT", kPolicy,
              test::FakeReply::envelope(policyJson(4, false, nlohmann::json::array())));
    tap("post-watermark-switch");
    EXPECT_TRUE(errorText().isEmpty()) << "a change clears the error";
    tap("post-watermark-save");
    ASSERT_TRUE(settle([&] { return probe->done(); }));
    // Compared byte for byte, so key order and spacing count. The empty choice is sent as an empty
    // list rather than left out.
    EXPECT_EQ(server.requestsTo("PUT", kPolicy).first().body,
              QByteArray(R"({"enabled":false,"scopes":[]})"));
}

TEST_F(PostWatermarkSheetTest, AConflictShowsTheFreshPolicyAndAsksToConfirm)
{
    // The queued reply serves the first PUT only. The second PUT gets the standing reply set
    // below, version 21.
    server.enqueue("PUT", kPolicy, test::FakeReply::envelope(nullptr, 40904, q("版本冲突"), 409));
    server.on("GET", kPolicy, test::FakeReply::envelope(policyJson(20, false, {"community"})));
    server.on("PUT", kPolicy, test::FakeReply::envelope(policyJson(21, true, {"community"})));
    auto probe = open(policyOf(policyJson(12, true, {"personal"})));
    tap("post-watermark-save");
    // Waits for the read and the message together: after a conflict the sheet fetches the policy
    // again before it asks for confirmation.
    ASSERT_TRUE(
        settle([&] { return server.count("GET", kPolicy) == 1 && !errorText().isEmpty(); }));
    EXPECT_EQ(errorText(), q("设置已更新，请确认后保存"));
    // The fetched policy replaces what the sheet showed: from on with personal to off with
    // community.
    EXPECT_FALSE(switchOn());
    EXPECT_TRUE(scopeChosen("community"));
    EXPECT_FALSE(scopeChosen("personal"));
    EXPECT_FALSE(probe->done()) << "the sheet stays open";

    // The fetched policy is off, so the user has to turn it on again before this save can enable
    // it.
    tap("post-watermark-switch");
    tap("post-watermark-save");
    ASSERT_TRUE(settle([&] { return probe->done(); }));
    // The second save quotes the version read after the conflict, 20, and not the 12 the sheet was
    // opened with.
    EXPECT_EQ(server.requestsTo("PUT", kPolicy).last().header("if-match"), QByteArray("\"20\""));
}

TEST_F(PostWatermarkSheetTest, SigningOutClosesTheSheetWithoutSaving)
{
    auto probe = open(policyOf(policyJson(3, true, {"personal"})));
    ASSERT_TRUE(sheet());
    // Clearing the session is enough to end the flow: nothing is tapped, and the result is empty
    // as after a cancel.
    container->read(sessionStoreProvider.notifier()).clear();
    ASSERT_TRUE(settle([&] { return probe->done(); }));
    EXPECT_FALSE(probe->value());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(PostWatermarkSheetTest, AFailedReadToastsItsMessageAndOpensNothing)
{
    server.on("GET", kPolicy, test::FakeReply::envelope(nullptr, 40001, q("请先完成认证"), 403));
    // Without an initial policy the flow has to read one, and here that read fails.
    auto probe = open(std::nullopt);
    ASSERT_TRUE(settle([&] { return probe->done(); }));
    EXPECT_FALSE(probe->value());
    EXPECT_FALSE(sheet());
    EXPECT_EQ(toastText(), q("请先完成认证"));

    // Takes the place of the failing reply, so the same call now succeeds.
    server.on("GET", kPolicy, test::FakeReply::envelope(policyJson(5, false, {"personal"})));
    auto second = open(std::nullopt);
    ASSERT_TRUE(settle([&] { return sheet() != nullptr; })) << "the read policy opens the sheet";
    EXPECT_FALSE(switchOn());
}

TEST(PostWatermarkPreview, SizesFollowTheShorterSide)
{
    struct Case
    {
        QSizeF box;
        qreal font;
        qreal margin;
        qreal stroke;
    };
    // The expected values fit a font of 3.5 % of the shorter side, kept between 8 and 48, a margin
    // of 2.5 % but at least 4, and a stroke of 9 % of the font but at least 1. A side of 300 gives
    // 10.5 and 7.5; 75 would give about 2.6 and 1.9, so the minimums apply; 3000 would give 105,
    // so the font stops at 48.
    for (const Case &c : {Case{{400, 300}, 10.5, 7.5, 1}, Case{{100, 75}, 8, 4, 1},
                          Case{{4000, 3000}, 48, 75, 4.32}}) {
        const PostWatermarkPreview::Metrics m = PostWatermarkPreview::metricsFor(c.box);
        EXPECT_DOUBLE_EQ(m.fontSize, c.font);
        EXPECT_DOUBLE_EQ(m.margin, c.margin);
        // 4.32 has no exact binary form, so a small tolerance is allowed.
        EXPECT_NEAR(m.stroke, c.stroke, 1e-9);
    }
}

TEST(PostWatermarkPreview, DrawsTheTextBottomRightOnlyWhenEnabled)
{
    test::applyAppTheme();
    PostWatermarkPreview preview(q("阿澈"), true);
    preview.resize(360, 270);
    EXPECT_EQ(preview.shownWatermark(), q("水印：阿澈"));
    EXPECT_EQ(preview.accessibleDescription(), q("水印：阿澈"));
    // Both renders use the same widget at the same size, so a pixel that differs can only come
    // from switching the watermark.
    const QImage on = test::renderWidget(preview, 1);
    preview.setWatermarkEnabled(false);
    EXPECT_TRUE(preview.shownWatermark().isEmpty());
    const QImage off = test::renderWidget(preview, 1);
    int changedCorner = 0;
    int changedElsewhere = 0;
    // Samples every second pixel in both directions, a quarter of them all. The corner is the
    // right half of the lowest 39 rows, and a single change outside it fails the test.
    for (int y = 0; y < 270; y += 2) {
        for (int x = 0; x < 360; x += 2) {
            if (on.pixelColor(x, y) == off.pixelColor(x, y))
                continue;
            (x > 180 && y > 230 ? changedCorner : changedElsewhere) += 1;
        }
    }
    EXPECT_GT(changedCorner, 20);
    EXPECT_EQ(changedElsewhere, 0);
    // Turned on again so that the snapshots show the watermark.
    preview.setWatermarkEnabled(true);
    test::saveSnapshots(preview, QStringLiteral("post_watermark_preview"));
}

} // namespace
} // namespace orvat
