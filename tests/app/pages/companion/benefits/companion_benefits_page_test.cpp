// The benefits wallet against a loopback service: the frame of each view, the
// invite view's campaign, balance, code and binding, the records view's two
// lists with their own paging and the appeal, and the runner's failures.
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_snack_bar.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/companion/companion_text_dialog.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/models/companion/companion_invite_link.h"
#include "app/pages/companion/benefits/companion_benefit_sections.h"
#include "app/pages/companion/benefits/companion_benefit_widgets.h"
#include "app/pages/companion/benefits/companion_benefits_page.h"
#include "framework/routing/router.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using nlohmann::json;
using test::FakeReply;

// The paths below are put together from this one while the program starts. Constants in one source
// file are initialised from top to bottom, so kBase has to stay first.
const QString kBase = QStringLiteral("/api/v1/companion");
const QString kStatus = kBase + QStringLiteral("/status");
const QString kAccount = kBase + QStringLiteral("/benefits/account");
const QString kCampaigns = kBase + QStringLiteral("/invitation-campaigns");
const QString kInvitations = kBase + QStringLiteral("/invitations");
const QString kAppeals = kBase + QStringLiteral("/benefits/appeals");
const QString kCodes = kBase + QStringLiteral("/invitation-codes");
const QString kBind = kBase + QStringLiteral("/invitations/bind");
// Seeded into the preferences by the screen and expected again in the body of the binding request.
const QString kInstallation = QStringLiteral("6f1c2d3e-4a5b-4c6d-8e9f-0a1b2c3d4e5f");
// The snack bar text after an accepted write. Tests also use its absence to show that a refused
// write was not reported as sent.
const QString kSubmitted = QStringLiteral("已提交，请以记录中的处理状态为准");

// The reward is in minor units: 2000 is shown as ¥20.00.
json campaign(const char *id, const char *title, qint64 reward, const char *rules = "")
{
    return {{"id", id},
            {"title", title},
            {"reward_minor", reward},
            {"rules", rules},
            {"status", "active"}};
}

// A null next_cursor marks the last page. There is no separate flag for more pages in these
// replies, so leaving out the second argument ends the list.
json pageJson(json items, std::optional<const char *> next = std::nullopt)
{
    return {{"items", std::move(items)}, {"next_cursor", next ? json(*next) : json(nullptr)}};
}

// Without a pending amount the key is left out altogether, which is a different answer from 0. The
// cash amount of 12345 minor units reads as ¥123.45.
json account(std::optional<qint64> pending = 2000)
{
    json a = {{"version", 3}, {"available_points", 120}, {"available_cash_minor", 12345}};
    if (pending)
        a["pending_invitation_reward_minor"] = *pending;
    return a;
}

// The order matters: the invite view starts with the first campaign, so tests expect the spring
// one and its ¥20.00 until another is chosen.
json twoCampaigns()
{
    return pageJson({campaign("camp-spring", "春季邀请季", 2000, "春季规则"),
                     campaign("camp-walk", "城市漫步同行礼", 3000, "漫步规则")});
}

// Opens one benefits view on a fresh loopback service and waits until its reads are done, so that
// a test can look at widgets right away. The finders skip hidden widgets, because several widgets
// can bear the same object name, and give null or an empty text when nothing fits, which lets them
// be used inside a wait.
class BenefitsScreen : public test::RoutedPageScreen
{
public:
    explicit BenefitsScreen(const QString &tab,
                            const std::function<void(BenefitsScreen &)> &answer = {},
                            QSize size = QSize(420, 1500))
    {
        // As the start-up left it on an earlier day.
        engine.preferences().seed({{QStringLiteral("companion_installation_id"), kInstallation},
                                   {QStringLiteral("companion_first_observed_at"),
                                    QStringLiteral("2026-11-01T02:03:04.000Z")}});
        build(
            {},
            [](ProviderContainer &c) {
                const auto label = [](const RouteState &s) { return new QLabel(s.uri); };
                return std::vector<RouteEntry>{
                    Route{.path = QStringLiteral("/companion/benefits"),
                          .builder = [&c](const RouteState &state) -> QWidget * {
                              // The route's own default: the mall.
                              const auto tab = state.queryParameter(QStringLiteral("tab"));
                              // Gives a plain label instead of the wallet when the location
                              // contains this word, so such a route would show without any
                              // benefits reads.
                              if (state.uri.contains(QStringLiteral("pushed")))
                                  return new QLabel(state.uri);
                              return new CompanionBenefitsPage(
                                  c, tab.value_or(QStringLiteral("mall")));
                          }},
                    Route{.path = QStringLiteral("/companion/benefits/next"), .builder = label},
                };
            },
            size);
        // A null tab leaves the query out and so reaches the route's default. An empty text that
        // is not null would still send "?tab=" with nothing after it.
        open(QStringLiteral("/companion/benefits") +
                 (tab.isNull() ? QString() : QStringLiteral("?tab=") + tab),
             [&] {
                 server.on("GET", kStatus,
                           FakeReply::envelope({{"enabled", true},
                                                {"history_enabled", true},
                                                {"sales_enabled", true},
                                                {"provider_status", "none"}}));
                 server.on("GET", kAccount, FakeReply::envelope(account()));
                 server.on("GET", kCampaigns, FakeReply::envelope(twoCampaigns()));
                 server.on("GET", kInvitations, FakeReply::envelope(pageJson(json::array())));
                 server.on("GET", kAppeals, FakeReply::envelope(pageJson(json::array())));
                 server.on(
                     "GET", kBase + QStringLiteral("/coupons"),
                     FakeReply::envelope(pageJson({{{"id", "cpn-1"},
                                                    {"title", "城市漫步立减券"},
                                                    {"status", "available"},
                                                    {"rules", "限城市漫步使用"},
                                                    {"discount_minor", 3000},
                                                    {"min_order_minor", 10000},
                                                    {"expires_at", "2027-01-20T00:00:00Z"}}})));
                 // Runs after the default replies, so what a test registers here for the same path
                 // takes their place, and before the page sends its first read.
                 if (answer)
                     answer(*this);
             });
        // Reads go out in waves (the status first, the rest after it): loaded
        // is still loaded after a settle.
        for (int round = 0; round < 10; ++round) {
            // A quiet moment between two waves looks like the end, so the state is tested again
            // after settling, for at most ten rounds. On a timeout the loop gives up without an
            // error of its own, and the checks of the test show what is missing.
            if (!waitFor([this] { return firstPage() && !loading(); }))
                break;
            settle();
            if (!loading())
                break;
        }
    }

    // The first benefits page opened (others may be pushed over it).
    CompanionBenefitsPage *firstPage()
    {
        // The mall stays alive beneath a page pushed over it. Taking the first match keeps the
        // helpers on the page that was opened first, and there may be none yet.
        const auto pages = window().findChildren<CompanionBenefitsPage *>();
        return pages.isEmpty() ? nullptr : pages.first();
    }
    CompanionBenefitsPage *page() { return firstPage(); }

    // Combines three signs: the reads on the server, the views that say they are loading, and the
    // loading line shown as plain text. Any one of them counts as still loading.
    bool loading()
    {
        int reads = 0;
        // Reads of the status do not count, because they only come before the real ones. Zero
        // other reads therefore means that the page has not begun, not that it is done.
        for (const auto &request : server.requests())
            reads += request.method == "GET" && request.path != kStatus;
        if (reads == 0 || !networkQuiet())
            return true;
        // The asynchronous views have no meta-object of their own.
        for (QWidget *widget : window().findChildren<QWidget *>()) {
            auto *view = dynamic_cast<CompanionAsyncView *>(widget);
            if (view && view->isVisibleTo(&window()) &&
                view->showing() == CompanionAsyncView::Showing::Loading)
                return true;
        }
        return !visibleText(QStringLiteral("正在加载…")).isEmpty();
    }

    // Goes by the name and by whether the widget would show in the window. The visibility test is
    // needed because rows hidden by the list can still carry the same name.
    template <typename W = QWidget> W *find(const QString &name)
    {
        for (W *widget : window().findChildren<W *>(name))
            if (widget->isVisibleTo(&window()))
                return widget;
        return nullptr;
    }
    // find() once the widget is on screen (rows are rebuilt on the next turn).
    template <typename W = QWidget> W *waitFind(const QString &name)
    {
        // The outcome of the wait is not looked at: after a timeout the second search gives null,
        // and the caller finds out that way.
        waitFor([&] { return find<W>(name) != nullptr; });
        return find<W>(name);
    }
    // The whole text must match, so a label that merely contains the words is not found.
    QList<QLabel *> visibleText(const QString &text)
    {
        QList<QLabel *> out;
        for (QLabel *label : window().findChildren<QLabel *>())
            if (label->isVisibleTo(&window()) && label->text() == text)
                out << label;
        return out;
    }
    bool shows(const QString &text) { return !visibleText(text).isEmpty(); }
    QPushButton *buttonText(const QString &text)
    {
        for (QPushButton *b : window().findChildren<QPushButton *>())
            if (b->isVisibleTo(&window()) && b->text() == text)
                return b;
        return nullptr;
    }
    // Gives an empty text when no snack bar is up, so a comparison with an expected message is
    // simply false until it appears.
    QString snack()
    {
        OrvatSnackBar *bar = OrvatSnackBar::current(page());
        return bar ? bar->message() : QString();
    }
    OrvatAlertDialog *dialog()
    {
        // A dialog on its way out can still be visible. Skipping it lets a test wait for the
        // dialog to be gone without counting its closing animation.
        for (OrvatAlertDialog *d : window().findChildren<OrvatAlertDialog *>())
            if (d->isVisible() && !d->isClosing())
                return d;
        return nullptr;
    }
    QString dialogTitle()
    {
        OrvatAlertDialog *d = dialog();
        auto *title = d ? qobject_cast<QLabel *>(d->titleWidget()) : nullptr;
        return title ? title->text() : QString();
    }
    // Waits for the dialog, enters the text, confirms and settles. It returns false if no dialog
    // came up. The request that follows may not have reached the server yet, so callers wait for
    // it separately.
    bool answerTextDialog(const QString &text)
    {
        // Searches afresh on each call instead of keeping a pointer across the wait.
        const auto open = [this]() -> CompanionTextDialog * {
            for (auto *d : window().findChildren<CompanionTextDialog *>())
                if (d->isVisible())
                    return d;
            return nullptr;
        };
        if (!waitFor([&] { return open() != nullptr; }))
            return false;
        open()->setText(text);
        open()->confirmButton()->click();
        settle();
        return true;
    }
    QString reward()
    {
        auto *label = find<QLabel>(QStringLiteral("companion_invite_reward"));
        return label ? label->text() : QString();
    }
    CompanionInvitationBalance *balance()
    {
        return find<CompanionInvitationBalance>(QStringLiteral("companion_invitation_balance"));
    }
};

TEST(CompanionBenefitsPageTest, TheFrameFollowsTheView)
{
    const struct
    {
        const char *tab;
        const char *title;
        const char *refresh;
        bool coupons;
    } cases[] = {
        {"mall", "积分商城", "刷新商城", true},
        {"unknown", "积分商城", "刷新记录", false},
        {"invite", "邀请有礼", "刷新记录", false},
        {"income", "收入与提现", "刷新记录", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tab);
        BenefitsScreen screen(QString::fromUtf8(c.tab));
        ASSERT_NE(screen.page(), nullptr);
        EXPECT_EQ(screen.page()->title(), QString::fromUtf8(c.title));
        EXPECT_EQ(screen.page()->refreshButton()->toolTip(), QString::fromUtf8(c.refresh));
        EXPECT_EQ(screen.page()->couponsButton() != nullptr, c.coupons);
    }
}

TEST(CompanionBenefitsPageTest, MyCouponsOpensTheCouponsViewOverTheMall)
{
    BenefitsScreen screen(QStringLiteral("mall"));
    screen.page()->couponsButton()->click();
    // The location is waited for first, and settling then lets the pushed page finish building
    // before the pages are counted.
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.router().location() == QStringLiteral("/companion/benefits?tab=coupons");
    }));
    screen.settle();
    const auto pages = screen.window().findChildren<CompanionBenefitsPage *>();
    // Two pages show that the coupons were pushed over the mall and did not replace it. The newer
    // one comes last among the children.
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages.last()->title(), "我的优惠券");
}

TEST(CompanionBenefitsPageTest, RefreshesWithinHalfASecondRunOnce)
{
    BenefitsScreen screen(QStringLiteral("invite"));
    // Loading the view has already read both, so the checks work with differences from here and
    // not with fixed counts.
    const int accounts = screen.server.count("GET", kAccount);
    const int campaigns = screen.server.count("GET", kCampaigns);
    screen.page()->refreshButton()->click();
    screen.page()->refreshButton()->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kAccount) > accounts; }));
    screen.settle();
    EXPECT_EQ(screen.server.count("GET", kAccount), accounts + 1);
    EXPECT_EQ(screen.server.count("GET", kCampaigns), campaigns + 1);

    // Past the half second a tap refreshes again, once the first refresh has
    // ended (its other reads may still be on their way): tap until one takes.
    screen.advance(std::chrono::milliseconds(600));
    // The clock stands still during this wait, so once a tap has started a refresh the further
    // taps fall inside its half second. That is why the total must come to exactly two refreshes,
    // however often the button was clicked.
    ASSERT_TRUE(screen.waitFor([&] {
        screen.page()->refreshButton()->click();
        return screen.server.count("GET", kAccount) > accounts + 1;
    }));
    screen.settle();
    EXPECT_EQ(screen.server.count("GET", kAccount), accounts + 2);
}

// The switch depends on there being another campaign to choose. One campaign with a next page
// counts as a choice as well, since the rest is simply not loaded yet.
TEST(CompanionBenefitsPageTest, TheCampaignSwitchShowsOnlyWhenThereIsAChoice)
{
    const struct
    {
        const char *name;
        json campaigns;
        const char *switchText; // null: none
        const char *reward;     // null: the no-campaign line
    } cases[] = {
        {"one", pageJson({campaign("c1", "春季邀请季", 2000)}), nullptr,
         "每位有效新用户奖励 ¥20.00"},
        {"two", twoCampaigns(), "春季邀请季 · 切换活动", "每位有效新用户奖励 ¥20.00"},
        {"one and a next page", pageJson({campaign("c1", "春季邀请季", 2000)}, "p2"),
         "春季邀请季 · 切换活动", "每位有效新用户奖励 ¥20.00"},
        {"none", pageJson(json::array()), nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BenefitsScreen screen(QStringLiteral("invite"), [&](BenefitsScreen &s) {
            // The case is captured by reference, which holds because the callback runs inside the
            // screen's constructor.
            s.server.on("GET", kCampaigns, FakeReply::envelope(c.campaigns));
        });
        auto *switcher = screen.find<QPushButton>(QStringLiteral("companion_invite_switch"));
        // A missing button and a case without switch text both turn into an empty text here, so
        // one comparison covers both directions.
        EXPECT_EQ(switcher ? switcher->text() : QString(),
                  c.switchText ? QString::fromUtf8(c.switchText) : QString());
        if (c.reward) {
            EXPECT_EQ(screen.reward(), QString::fromUtf8(c.reward));
            EXPECT_NE(screen.buttonText(QStringLiteral("分享邀请")), nullptr);
            EXPECT_NE(screen.balance()->rulesButton(), nullptr);
        } else {
            EXPECT_TRUE(screen.shows(QStringLiteral("暂无进行中的邀请活动，已有奖励记录仍可查询")));
            EXPECT_EQ(screen.buttonText(QStringLiteral("分享邀请")), nullptr);
            // The balance stays without a campaign, since rewards already earned are still owed.
            // Only its rules button goes, as there are no rules to show.
            ASSERT_NE(screen.balance(), nullptr);
            EXPECT_EQ(screen.balance()->rulesButton(), nullptr);
        }
    }
}

TEST(CompanionBenefitsPageTest, AChosenCampaignChangesRewardRulesAndShare)
{
    BenefitsScreen screen(QStringLiteral("invite"), [](BenefitsScreen &s) {
        s.server.on("POST", kCodes,
                    FakeReply::envelope({{"code", "AB23CD45"},
                                         {"rules", "填写后以审核为准"},
                                         {"expires_at", "2027-01-15T04:00:00Z"}}));
    });
    screen.waitFind<QPushButton>(QStringLiteral("companion_invite_switch"))->click();
    // Both campaigns must have their button before the search below, or the wanted one might not
    // exist yet.
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.window()
                   .findChildren<QPushButton *>(QStringLiteral("companion_campaign_choose"))
                   .size() >= 2;
    }));
    screen.settle();
    QPushButton *walk = nullptr;
    // The choose buttons share one object name, so the accessible name, which ends in the
    // campaign's title, tells them apart.
    for (QPushButton *b :
         screen.window().findChildren<QPushButton *>(QStringLiteral("companion_campaign_choose")))
        if (b->isVisibleTo(&screen.window()) && b->accessibleName().endsWith("城市漫步同行礼"))
            walk = b;
    ASSERT_NE(walk, nullptr);
    walk->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.reward() == "每位有效新用户奖励 ¥30.00"; }));
    screen.settle();
    // The switch is looked up again instead of using the earlier pointer, since rows can be
    // rebuilt after the choice.
    EXPECT_EQ(screen.waitFind<QPushButton>(QStringLiteral("companion_invite_switch"))->text(),
              "城市漫步同行礼 · 切换活动");

    screen.balance()->rulesButton()->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.dialog() != nullptr; }));
    EXPECT_EQ(screen.dialogTitle(), "活动规则 · 城市漫步同行礼");
    screen.dialog()->close();
    screen.settle();
    screen.advance(std::chrono::milliseconds(600));

    screen.buttonText(QStringLiteral("分享邀请"))->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("POST", kCodes) == 1; }));
    // The code must be asked for the chosen campaign and not for the spring one that was selected
    // at the start.
    EXPECT_EQ(screen.server.requestsTo("POST", kCodes).first().jsonBody(),
              json({{"campaign_id", "camp-walk"}}));
    // Making a code is a write, so it carries a key by which the service can recognise a repeated
    // request.
    EXPECT_TRUE(screen.server.requestsTo("POST", kCodes).first().header("idempotency-key"));
    ASSERT_TRUE(screen.waitFor([&] { return screen.dialogTitle() == "分享邀请"; }));
    screen.settle();
    EXPECT_TRUE(screen.shows(QStringLiteral("AB23CD45")));
    // Times from the service are in UTC and shown in Beijing time: 04:00 plus eight hours is 12:00
    // on the same day.
    EXPECT_TRUE(screen.shows(QStringLiteral("有效至 2027-01-15 12:00（北京时间）")));
    EXPECT_EQ(screen.buttonText(QStringLiteral("发送给微信好友")), nullptr);
    // Whether a link can be made is up to companionInviteLink. The button has to be there exactly
    // when that gives a value, so the check holds in either case.
    EXPECT_EQ(screen.buttonText(QStringLiteral("复制邀请链接")) != nullptr,
              companionInviteLink(QStringLiteral("AB23CD45")).has_value());

    screen.buttonText(QStringLiteral("复制邀请码"))->click();
    screen.settle();
    EXPECT_EQ(QApplication::clipboard()->text(), "AB23CD45");
    EXPECT_EQ(screen.snack(), "已复制邀请码");
    EXPECT_NE(screen.dialog(), nullptr) << "copying leaves the dialog open";
    screen.buttonText(QStringLiteral("关闭"))->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.dialog() == nullptr; }));
}

// A pending reward the service did not report must not look like nothing pending. Without the key
// the view points to the records, 0 reads as ¥0.00, and 2050 as ¥20.50.
TEST(CompanionBenefitsPageTest, ThePendingRewardTellsUnreportedFromZero)
{
    const struct
    {
        std::optional<qint64> pending;
        const char *shown;
    } cases[] = {{std::nullopt, "查看记录"}, {0, "¥0.00"}, {2050, "¥20.50"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        BenefitsScreen screen(QStringLiteral("invite"), [&](BenefitsScreen &s) {
            s.server.on("GET", kAccount, FakeReply::envelope(account(c.pending)));
        });
        ASSERT_NE(screen.balance(), nullptr);
        EXPECT_EQ(screen.balance()->pendingLabel()->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(screen.balance()->cashLabel()->text(), "¥123.45");
    }
}

TEST(CompanionBenefitsPageTest, BindingSendsTheStoredFirstOpenTime)
{
    BenefitsScreen screen(QStringLiteral("invite"), [](BenefitsScreen &s) {
        s.server.on("POST", kBind, FakeReply::envelope({{"accepted", true}}));
    });
    // Three days on, the current time is clearly different from the stored first opening, so
    // sending "now" by mistake would show in the body.
    screen.advance(std::chrono::hours(24 * 3));
    const int accounts = screen.server.count("GET", kAccount);
    screen.waitFind<QPushButton>(QStringLiteral("companion_invite_bind"))->click();
    // The spaces around the code are there to be trimmed: the body below holds the bare code.
    ASSERT_TRUE(screen.answerTextDialog(QStringLiteral("  AB23CD45 ")));
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("POST", kBind) == 1; }));
    // The default json type sorts its keys and would put first_open_at before installation_id. The
    // ordered type keeps them as they were sent, so that the order itself can be compared.
    const auto body = nlohmann::ordered_json::parse(
        screen.server.requestsTo("POST", kBind).first().body.toStdString());
    EXPECT_EQ(body.dump(), R"({"code":"AB23CD45","installation_id":")" +
                               kInstallation.toStdString() +
                               R"(","first_open_at":"2026-11-01T02:03:04.000Z"})")
        << "in the order the service reads them";
    ASSERT_TRUE(screen.waitFor([&] { return screen.snack() == kSubmitted; }));
    // A binding can change the balance, so the account has to be read again without the user
    // refreshing.
    EXPECT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kAccount) > accounts; }));
}

TEST(CompanionBenefitsPageTest, ARefusedBindingShowsOnlyTheBanner)
{
    BenefitsScreen screen(QStringLiteral("invite"), [](BenefitsScreen &s) {
        s.server.on("POST", kBind,
                    FakeReply::envelope(nullptr, 40020, QStringLiteral("邀请码无效或已过期"), 400));
    });
    screen.waitFind<QPushButton>(QStringLiteral("companion_invite_bind"))->click();
    ASSERT_TRUE(screen.answerTextDialog(QStringLiteral("ZZZZZZZZ")));
    // The banner carries the service's own message, so the user learns why the code was refused.
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.page()->scaffold()->errorBannerText() == "邀请码无效或已过期"; }));
    EXPECT_NE(screen.snack(), kSubmitted);
    // Nothing runs any more: the button is offered again.
    EXPECT_TRUE(screen.waitFor([&] {
        auto *bind = screen.find<QPushButton>(QStringLiteral("companion_invite_bind"));
        return bind && bind->isEnabled();
    }));
}

TEST(CompanionBenefitsPageTest, TheRecordsViewPagesEachListOnItsOwnAndAppeals)
{
    BenefitsScreen screen(QStringLiteral("records"), [](BenefitsScreen &s) {
        // Answers by the cursor in the query: p2 gives the last page, anything else the first. The
        // service therefore plays both pages without the test having to change the reply in
        // between.
        s.server.on("GET", kInvitations, [](const test::RecordedRequest &request) {
            if (request.query.queryItemValue(QStringLiteral("cursor")) == QLatin1String("p2"))
                return FakeReply::envelope(pageJson({{{"id", "inv-3"},
                                                      {"status", "rejected"},
                                                      {"reward_minor", 1000},
                                                      {"reason", "同一设备已参与过"},
                                                      {"created_at", "2026-12-01T02:00:00Z"}}}));
            return FakeReply::envelope(pageJson({{{"id", "inv-1"},
                                                  {"status", "credited"},
                                                  {"reward_minor", 2000},
                                                  {"created_at", "2026-12-10T02:00:00Z"}},
                                                 {{"id", "inv-2"},
                                                  {"status", "pending_review"},
                                                  {"reward_minor", 3000},
                                                  {"created_at", "2026-12-12T02:00:00Z"}}},
                                                "p2"));
        });
        s.server.on("GET", kAppeals,
                    FakeReply::envelope(pageJson({{{"id", "apl-1"},
                                                   {"status", "resolved"},
                                                   {"reason", "朋友是第一次安装"},
                                                   {"resolution", "维持原结论"}}})));
        s.server.on("POST", kAppeals, FakeReply::envelope({{"accepted", true}}));
    });
    EXPECT_TRUE(screen.shows(QStringLiteral("我的邀请与奖励")));
    EXPECT_TRUE(screen.shows(QStringLiteral("已入账")));
    EXPECT_TRUE(screen.shows(QStringLiteral("审核中")));
    EXPECT_TRUE(screen.shows(QStringLiteral("¥30.00")));
    // 02:00 UTC is 10:00 in Beijing on the same day.
    EXPECT_TRUE(screen.shows(QStringLiteral("2026-12-12 10:00（北京时间）")));
    EXPECT_TRUE(screen.shows(QStringLiteral("申诉处理进度")));
    EXPECT_TRUE(screen.shows(QStringLiteral("维持原结论")));
    // The rejected invitation is on the second page, so its status text must not be there before
    // that page is asked for.
    EXPECT_FALSE(screen.shows(QStringLiteral("未通过")));
    const int appealsRead = screen.server.count("GET", kAppeals);

    screen.waitFind<QPushButton>(QStringLiteral("companion_benefits_more"))->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.shows(QStringLiteral("未通过")); }));
    EXPECT_TRUE(screen.shows(QStringLiteral("同一设备已参与过")));
    EXPECT_EQ(screen.server.count("GET", kAppeals), appealsRead) << "the other list stays";
    // The second page has no further cursor, so the button goes away with it.
    EXPECT_EQ(screen.find<QPushButton>(QStringLiteral("companion_benefits_more")), nullptr);

    // The appeal of the first invitation.
    QPushButton *appeal = nullptr;
    // Child order need not be the order on screen, so the topmost visible button is found by its
    // position. Mapping to the window puts buttons from different rows on one scale. The topmost
    // one belongs to inv-1, the first invitation in the reply.
    for (QPushButton *b :
         screen.window().findChildren<QPushButton *>(QStringLiteral("companion_invitation_appeal")))
        if (b->isVisibleTo(&screen.window()) &&
            (!appeal || b->mapTo(&screen.window(), QPoint()).y() <
                            appeal->mapTo(&screen.window(), QPoint()).y()))
            appeal = b;
    ASSERT_NE(appeal, nullptr);
    appeal->click();
    ASSERT_TRUE(screen.answerTextDialog(QStringLiteral("奖励金额与活动不符")));
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("POST", kAppeals) == 1; }));
    EXPECT_EQ(screen.server.requestsTo("POST", kAppeals).first().jsonBody(),
              json({{"resource_type", "invitation"},
                    {"resource_id", "inv-1"},
                    {"reason", "奖励金额与活动不符"}}));
    ASSERT_TRUE(screen.waitFor([&] { return screen.snack() == kSubmitted; }));
    // Every cached list is read again after the write.
    EXPECT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kAppeals) > appealsRead; }));
}

TEST(CompanionBenefitsPageTest, EmptyAndFailedListsSaySoAndRetry)
{
    BenefitsScreen screen(QStringLiteral("records"), [](BenefitsScreen &s) {
        // Queued for one read rather than set for good: the first appeals read fails, and the
        // retry falls back to the empty page that the screen registers by default.
        s.server.enqueue("GET", kAppeals,
                         FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500));
    });
    // The invitations loaded, so their list shows its own empty text although the appeals beside
    // it failed.
    EXPECT_TRUE(screen.shows(QStringLiteral("暂无邀请记录")));
    auto *retry = screen.find<QPushButton>(QStringLiteral("companion_benefits_retry"));
    ASSERT_NE(retry, nullptr);
    retry->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.shows(QStringLiteral("暂无记录")); }));
    EXPECT_EQ(screen.find<QPushButton>(QStringLiteral("companion_benefits_retry")), nullptr);
}

TEST(CompanionBenefitsPageTest, TheListIsOneVirtualisedListWithAccessibleRows)
{
    BenefitsScreen screen(QStringLiteral("invite"));
    auto *list = screen.page()->list();
    ASSERT_NE(list, nullptr);
    // A single list view holds the header, the blocks and the rows, so there is no list scrolling
    // inside another one.
    EXPECT_EQ(screen.window().findChildren<OrvatPagedListView *>().size(), 1);
    EXPECT_EQ(list->accessibleName(), "邀请有礼");
    auto *gift =
        screen.find<CompanionGiftIllustration>(QStringLiteral("companion_gift_illustration"));
    ASSERT_NE(gift, nullptr);
    // The gift is drawn and has no text of its own, so it needs a name for assistive technology.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(gift)->text(QAccessible::Name), "邀请礼物");
}

TEST(CompanionBenefitsPageTest, BlocksStackWhenNarrow)
{
    // The two widths lie well on either side of the change, 480 side by side and 260 stacked. The
    // exact width at which the layout turns is not fixed by this test.
    BenefitsScreen wide(QStringLiteral("invite"), {}, QSize(480, 1500));
    ASSERT_NE(wide.balance(), nullptr);
    EXPECT_FALSE(wide.balance()->isStacked());
    EXPECT_FALSE(wide.find<CompanionInvitationSteps>(QStringLiteral("companion_invitation_steps"))
                     ->isStacked());
    BenefitsScreen narrow(QStringLiteral("invite"), {}, QSize(260, 1800));
    ASSERT_NE(narrow.balance(), nullptr);
    EXPECT_TRUE(narrow.balance()->isStacked());
    EXPECT_TRUE(narrow.find<CompanionInvitationSteps>(QStringLiteral("companion_invitation_steps"))
                    ->isStacked());
}

// The version is what a cancellation sends back as expected_version. A minimum order of 0 is still
// written out, as ¥0.00.
json coupon(const char *id, const char *title, const char *status, const QString &expiresAt)
{
    return {{"id", id},
            {"version", 2},
            {"title", title},
            {"status", status},
            {"rules", "仅限本人使用"},
            {"discount_minor", 5000},
            {"min_order_minor", 0},
            {"points_cost", 300},
            {"expires_at", expiresAt.toStdString()}};
}

TEST(CompanionBenefitsPageTest, CouponsOfferUseAndCancellationByTheirState)
{
    BenefitsScreen screen(QStringLiteral("coupons"), [](BenefitsScreen &s) {
        // Expiry is measured from the screen's clock and not from the machine's. The clock counts
        // microseconds, hence the division by 1000 for milliseconds.
        const QDateTime now =
            QDateTime::fromMSecsSinceEpoch(s.clock->epochMicros() / 1000, Qt::UTC);
        const QString later = now.addDays(10).toString(Qt::ISODate);
        s.server.on("GET", kBase + QStringLiteral("/coupons"),
                    FakeReply::envelope(pageJson(
                        {coupon("c-1", "城市漫步券", "available", later),
                         coupon("c-2", "今日到期券", "available", now.toString(Qt::ISODateWithMs)),
                         coupon("c-3", "已用券", "used", later),
                         coupon("a/b", "远方的券", "available", later)})));
    });
    // All rows share one object name, so the title on the ticket picks the row. It gives null when
    // no visible row has that title.
    const auto rowOf = [&](const QString &title) -> QWidget * {
        for (QWidget *row :
             screen.window().findChildren<QWidget *>(QStringLiteral("companion_coupon_row"))) {
            auto *ticket = row->findChild<CompanionCouponTicket *>();
            if (row->isVisibleTo(&screen.window()) && ticket && ticket->text() == title)
                return row;
        }
        return nullptr;
    };
    // Using a coupon needs it to be available and not past its time. Cancelling needs only that it
    // was not used, so the expired one still offers it, while the use button stays in each row and
    // is merely disabled.
    const struct
    {
        const char *title;
        const char *status;
        bool useEnabled;
        bool cancel;
    } cases[] = {
        {"城市漫步券", "可使用", true, true},
        {"今日到期券", "已过期", false, true},
        {"已用券", "已使用", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        QWidget *row = rowOf(QString::fromUtf8(c.title));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->findChild<CompanionCouponTicket *>()->statusText(),
                  QString::fromUtf8(c.status));
        auto *use = row->findChild<QPushButton *>(QStringLiteral("companion_coupon_use"));
        ASSERT_NE(use, nullptr);
        EXPECT_EQ(use->isEnabled(), c.useEnabled);
        EXPECT_EQ(row->findChild<QPushButton *>(QStringLiteral("companion_coupon_cancel")) !=
                      nullptr,
                  c.cancel);
    }
    EXPECT_TRUE(screen.shows(QStringLiteral("满¥0.00可用")));
    EXPECT_NE(screen.window().findChildren<MineSettingRow *>().size(), 0);

    // A server-supplied id reaches the service as one encoded segment.
    screen.server.on("POST", kBase + QStringLiteral("/coupons/a/b/redemption-cancellations"),
                     FakeReply::envelope({{"accepted", true}}));
    rowOf(QStringLiteral("远方的券"))
        ->findChild<QPushButton *>(QStringLiteral("companion_coupon_cancel"))
        ->click();
    // Cancelling is confirmed first, so the request goes out after the second click and not after
    // the first.
    ASSERT_TRUE(screen.waitFor([&] { return screen.dialogTitle() == "撤销本次兑换？"; }));
    QAbstractButton *confirm = nullptr;
    for (QWidget *action : screen.dialog()->actions())
        if (auto *b = qobject_cast<QAbstractButton *>(action); b && b->text() == "确认撤销")
            confirm = b;
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.requests().last().method == "POST"; }));
    // Copied at once, because a request that follows the write would take its place as the last
    // one.
    const test::RecordedRequest sent = screen.server.requests().last();
    EXPECT_EQ(sent.rawPath, kBase + QStringLiteral("/coupons/a%2Fb/redemption-cancellations"));
    EXPECT_EQ(sent.jsonBody(), json({{"expected_version", 2}}));
    ASSERT_TRUE(screen.waitFor([&] { return screen.snack() == kSubmitted; }));
}

TEST(CompanionBenefitsPageTest, Snapshots)
{
    test::applyAppTheme();
    // Each view gets a screen of its own, at 900 high instead of the 1500 the other tests use, and
    // the name of the tab ends the file name so that the images do not overwrite each other.
    for (const char *tab : {"invite", "records", "income", "mall", "coupons"}) {
        BenefitsScreen screen(QString::fromUtf8(tab), {}, QSize(420, 900));
        screen.settle();
        test::saveSnapshots(screen.window(),
                            QStringLiteral("companion_benefits_") + QString::fromUtf8(tab));
    }
}

} // namespace
} // namespace orvat
