// "账号与安全" over a loopback service: what the account card shows and
// says, the visibility sheet, the address-book consent and its dialogs,
// changing the password, signing out and cancelling the account.
#include "app/components/account_security/account_busy_button.h"
#include "app/components/account_security/account_provider_row.h"
#include "app/components/account_security/contact_discovery_setting.h"
#include "app/components/auth/auth_line_field.h"
#include "app/components/auth/password_visibility_button.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/mine/mine_status_badge.h"
#include "app/pages/account_security/account_security_page.h"
#include "app/pages/account_security/cancel_account_sheet.h"
#include "app/pages/account_security/change_password_page.h"
#include "app/pages/account_security/post_visibility_sheet.h"
#include "app/session/session_store.h"
#include "app/viewmodels/account_security/post_visibility_view_model.h"
#include "app/viewmodels/mine/mine_view_model.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/label_page.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Runs the account security page against a loopback service and compares three things: what the
// widgets show, which requests were sent, and where the router ends up. The service's handlers
// share one World, so a setting saved by one request is what a later read returns. Replies arrive
// asynchronously, so a test waits for the content, acts by clicking, and then waits for a
// condition before it compares. To bring on a refusal or a pending request, a test replaces or
// queues the reply of a route before the click that sends the request.
const QString kApi = QStringLiteral("/api/v1");

// The profile a screen gets unless a test passes another reply. The providers "phone" and "weixin"
// make 微信 the one bound row of the three, and the masked number appears on the phone row as
// 138****0001.
json meJson()
{
    return {{"id", 42},
            {"sorv_handle", "mira_2024"},
            {"phone_masked", "+86 138 0000 0001"},
            {"auth_providers", {"phone", "weixin"}},
            {"status", "normal"},
            {"profile", {{"nickname", "米拉"}, {"version", 3}}},
            {"statistics", json::object()},
            {"creator", json::object()},
            {"creator_application", {{"status", "none"}}},
            {"capabilities", json::object()}};
}

void tap(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// What the service holds; the handlers read it, so it lives as long as the
// server (see the screen's destructor).
struct World
{
    // The service's word for what the page calls 好友与粉丝, so choosing friendsAndFollowers on a new
    // screen is no change.
    QString visibility = QStringLiteral("friends");
    // Discoverable but with the notice not yet acknowledged: the row then shows 待确认 and not 已开启,
    // and a tap brings up the notice first.
    json discovery = {
        {"discoverable", true}, {"notice_acknowledged", false}, {"required_notice_version", 1}};
    // Only the password change compares against this. The cancellation route does not look at it,
    // so a test that wants a refusal there has to queue one.
    QString password = QStringLiteral("right1234");
};

// Registers the service's replies first and only then builds and opens the page, so that its first
// requests find their handlers. An empty `me` leaves the profile route without a reply of its own;
// `discovery` replaces the default contact settings before a handler can read them.
class AccountScreen : public RoutedPageScreen
{
public:
    explicit AccountScreen(std::optional<FakeReply> me = FakeReply::envelope(meJson()),
                           std::optional<json> discovery = std::nullopt)
    {
        if (discovery)
            world->discovery = *discovery;
        if (me)
            server.on("GET", kApi + "/me", *me);
        // The handlers capture this copy and not the screen. The screen's own members are
        // destroyed before those of its base class, so a handler that went through the screen
        // could outlive what it reads.
        std::shared_ptr<World> held = world;
        server.on("GET", kApi + "/me/privacy-settings", [held](const RecordedRequest &) {
            return FakeReply::envelope({{"post_visibility", held->visibility.toStdString()}});
        });
        // Stores the value and echoes it, so reads after a save agree with the save. A body
        // without the key stores an empty string.
        server.on("PUT", kApi + "/me/privacy-settings", [held](const RecordedRequest &request) {
            held->visibility =
                QString::fromStdString(request.jsonBody().value("post_visibility", ""));
            return FakeReply::envelope({{"post_visibility", held->visibility.toStdString()}});
        });
        server.on("GET", kApi + "/me/contact-discovery-settings",
                  [held](const RecordedRequest &) { return FakeReply::envelope(held->discovery); });
        // Either answer marks the notice as acknowledged; only the flag differs. A refusal
        // therefore ends as 已关闭 and not as 待确认. A missing flag counts as a refusal.
        server.on("POST", kApi + "/me/contact-discovery-settings/acknowledgements",
                  [held](const RecordedRequest &request) {
                      held->discovery["discoverable"] =
                          request.jsonBody().value("discoverable", false);
                      held->discovery["notice_acknowledged"] = true;
                      return FakeReply::envelope(held->discovery);
                  });
        // A wrong old password is refused with code 40001 and HTTP status 400. A right one
        // succeeds, but the stored password stays as it was, so "right1234" remains valid for the
        // whole test.
        server.on("PUT", kApi + "/me/password", [held](const RecordedRequest &request) {
            if (QString::fromStdString(request.jsonBody().value("old_password", "")) !=
                held->password)
                return FakeReply::envelope(nullptr, 40001, QStringLiteral("原密码不正确"), 400);
            return FakeReply::envelope(nullptr);
        });
        server.on("POST", kApi + "/me/account-cancellations", FakeReply::envelope(nullptr));
        server.on("DELETE", kApi + "/me/sessions/current", FakeReply::envelope(nullptr));
        build(
            {},
            [](ProviderContainer &) {
                std::vector<RouteEntry> routes{
                    Route{.path = QStringLiteral("/mine/security"),
                          .builder = [](const RouteState &) { return new AccountSecurityPage; }}};
                // These pages are only destinations: sign-out and cancellation end at the login
                // page, the privacy row at the agreement. A label is enough to check the location.
                for (const char *path : {"/login", "/legal/privacy-agreement"})
                    routes.push_back(
                        Route{.path = QString::fromLatin1(path), .builder = labelPage});
                return routes;
            },
            QSize(390, 844));
        open(QStringLiteral("/mine/security"), {});
        advance(400ms);
    }

    AccountSecurityPage *security() const { return page<AccountSecurityPage>(); }
    // The profile, the visibility and the contact setting come from separate requests, so the
    // content view alone does not mean the rows are ready. Without the last two conditions a test
    // could tap a row that is still loading.
    bool waitForContent()
    {
        return waitFor([this] {
            advance(50ms);
            AccountSecurityPage *shown = security();
            return shown && shown->shownView() == shown->content() &&
                   !container().read(postVisibilityViewModelProvider).isLoading() &&
                   shown->discoverySetting()->row()->value() != QStringLiteral("加载中…");
        });
    }
    template <typename W> W *find(const QString &name = {})
    {
        return name.isEmpty() ? window().findChild<W *>() : window().findChild<W *>(name);
    }
    // Waits for a widget of the overlay, letting its transition run.
    template <typename W> W *waitForShown(const QString &name = {})
    {
        // Stays null when the wait runs out, so callers assert on the result before using it.
        W *found = nullptr;
        waitFor([&] {
            advance(50ms);
            // A closing one may linger beside the new one.
            for (W *shown : window().findChildren<W *>(name)) {
                // The loop has no break, so of several visible matches the last one in the search
                // order is kept.
                if (shown->isVisible())
                    found = shown;
            }
            return found != nullptr;
        });
        // Lets the widget come to rest, so that a click on its centre or a snapshot meets its
        // final position.
        advance(300ms);
        return found;
    }
    // Finds the button by its visible label, since the actions are handed out as plain widgets. An
    // action that is no push button is passed over. With no match the result is null, which must
    // not be passed to tap().
    QPushButton *dialogButton(OrvatAlertDialog *dialog, const QString &label)
    {
        for (QWidget *action : dialog->actions()) {
            auto *button = qobject_cast<QPushButton *>(action);
            if (button && button->text() == label)
                return button;
        }
        return nullptr;
    }

    // Created by its initializer before the constructor's body runs, so the handlers registered
    // there can already share it.
    std::shared_ptr<World> world = std::make_shared<World>();
};

TEST(AccountSecurityPage, TheAccountCardShowsThePhoneAndWhichProvidersAreBound)
{
    AccountScreen screen;
    ASSERT_TRUE(screen.waitForContent());
    AccountSecurityPage *page = screen.security();
    EXPECT_EQ(page->phoneRow()->accessibleDescription(), QStringLiteral("138****0001，已绑定"));
    // The order matters below, where the rows are tapped by index: 0 is 微信, the bound one, and 1
    // is Apple ID, which is not bound.
    ASSERT_EQ(page->providerRows().size(), 3);
    QStringList shown;
    for (AccountProviderRow *row : page->providerRows()) {
        shown << row->title() + QLatin1Char(':') + row->badge()->label();
        EXPECT_FALSE(row->hint()->isVisible()) << "nothing can be bound here";
    }
    EXPECT_EQ(shown, (QStringList{"微信:已绑定", "Apple ID:未绑定", "抖音:未绑定"}));
    EXPECT_EQ(page->visibilityRow()->value(), QStringLiteral("好友与粉丝"));
    EXPECT_EQ(page->discoverySetting()->row()->value(), QStringLiteral("待确认"))
        << "shown although this computer cannot match address books";
    saveSnapshots(screen.window(), QStringLiteral("account_security_page"));

    // Tapping a row starts no binding here, bound or not; each tap answers with its own toast,
    // which names where to go or says that the entry is not open.
    tap(page->providerRows()[0]);
    screen.advance(50ms);
    EXPECT_EQ(screen.toast(), QStringLiteral("请在 Android 客户端中管理微信绑定"));
    EXPECT_FALSE(page->bindingProvider().has_value()) << "a bound provider never binds";
    tap(page->providerRows()[1]);
    screen.advance(50ms);
    EXPECT_EQ(screen.toast(), QStringLiteral("Apple ID 绑定入口暂未开放"));
    tap(page->phoneRow());
    screen.advance(50ms);
    EXPECT_EQ(screen.toast(), QStringLiteral("手机号换绑接口尚未开放"));

    // Comes last because it leaves the page, after which the rows above could no longer be tapped.
    tap(page->privacyRow());
    screen.advance(600ms);
    EXPECT_EQ(screen.router().location(), QStringLiteral("/legal/privacy-agreement"));
}

TEST(AccountSecurityPage, AFailedProfileLoadOffersAReload)
{
    AccountScreen screen(FakeReply::envelope(nullptr, 40000, QStringLiteral("暂不可用"), 400));
    // The page may not exist yet in the first rounds, so it is checked before its view is
    // compared.
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(100ms);
        return screen.security() &&
               screen.security()->shownView() == screen.security()->errorView();
    }));
    saveSnapshots(screen.window(), QStringLiteral("account_security_failed"));
    // Replaces the failing reply before the tap. The reload sends the request again, and with the
    // old reply still in place it would only fail once more.
    screen.server.on("GET", kApi + "/me", FakeReply::envelope(meJson()));
    tap(screen.security()->reloadButton());
    EXPECT_TRUE(screen.waitForContent());
}

TEST(AccountSecurityPage, OnlyADifferentVisibilityIsSent)
{
    AccountScreen screen;
    ASSERT_TRUE(screen.waitForContent());
    AccountSecurityPage *page = screen.security();
    // A failed ASSERT inside the lambda returns from the lambda only, so the test itself would go
    // on.
    const auto choose = [&](PostVisibility visibility) {
        tap(page->visibilityRow());
        auto *sheet = screen.waitForShown<PostVisibilitySheetContent>();
        ASSERT_NE(sheet, nullptr);
        // Checks the preselected option only when the current visibility is the one being chosen.
        // For any other choice the second half is true and nothing is tested.
        EXPECT_TRUE(sheet->option(PostVisibility::friendsAndFollowers)->isChecked() ||
                    visibility != PostVisibility::friendsAndFollowers);
        tap(sheet->option(visibility));
        tap(sheet->confirmButton());
        screen.advance(400ms);
    };

    choose(PostVisibility::friendsAndFollowers);
    EXPECT_EQ(screen.server.count("PUT", kApi + "/me/privacy-settings"), 0)
        << "the current visibility again sends nothing";

    tap(page->visibilityRow());
    auto *sheet = screen.waitForShown<PostVisibilitySheetContent>();
    ASSERT_NE(sheet, nullptr);
    saveSnapshots(screen.window(), QStringLiteral("account_security_visibility_sheet"));
    tap(sheet->option(PostVisibility::onlyMe));
    tap(sheet->confirmButton());
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(50ms);
        return page->visibilityRow()->value() == QStringLiteral("仅自己");
    }));
    // Exactly one request in total, which also shows that confirming the unchanged choice sent
    // nothing late.
    const auto sent = screen.server.requestsTo("PUT", kApi + "/me/privacy-settings");
    ASSERT_EQ(sent.size(), 1);
    // The service has its own names here as well: onlyMe travels as "private".
    EXPECT_EQ(sent[0].jsonBody(), json({{"post_visibility", "private"}}));
    EXPECT_EQ(screen.toast(), QStringLiteral("动态可见范围已更新"));

    // From here on each save is refused, so the reply must be swapped after the successful save
    // has been checked.
    screen.server.on("PUT", kApi + "/me/privacy-settings",
                     FakeReply::envelope(nullptr, 40000, QStringLiteral("暂时无法修改"), 400));
    screen.advance(4s);
    tap(page->visibilityRow());
    sheet = screen.waitForShown<PostVisibilitySheetContent>();
    ASSERT_NE(sheet, nullptr);
    tap(sheet->option(PostVisibility::everyone));
    tap(sheet->confirmButton());
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(50ms);
        return screen.toast() == QStringLiteral("暂时无法修改");
    }));
    // The row does not fall back to 仅自己, the last value that was saved.
    EXPECT_EQ(page->visibilityRow()->value(), QStringLiteral("读取失败"))
        << "the failure shows on the row";
}

TEST(AccountSecurityPage, TheDiscoveryRowAsksTheRightQuestionAndSavesTheAnswer)
{
    // An unacknowledged notice decides the question before the flag does: the first two cases are
    // discoverable and still get the notice. Once it is acknowledged, the dialog offers the
    // opposite of the current state, so "on" asks to close and "off" asks to open.
    const struct
    {
        const char *name;
        json settings;
        QString title;
        QString answer;
        // The flag expected in the request, not the one before the tap.
        bool saved;
        QString after;
    } cases[] = {
        {"notice",
         {{"discoverable", true}, {"notice_acknowledged", false}, {"required_notice_version", 1}},
         "通讯录发现说明",
         "允许被找到",
         true,
         "已开启"},
        {"refused",
         {{"discoverable", true}, {"notice_acknowledged", false}, {"required_notice_version", 1}},
         "通讯录发现说明",
         "暂不允许",
         false,
         "已关闭"},
        {"on",
         {{"discoverable", true}, {"notice_acknowledged", true}, {"required_notice_version", 1}},
         "关闭通讯录发现？",
         "关闭",
         false,
         "已关闭"},
        {"off",
         {{"discoverable", false}, {"notice_acknowledged", true}, {"required_notice_version", 1}},
         "开启通讯录发现？",
         "开启",
         true,
         "已开启"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own screen and service, so the count of one request below belongs to
        // this case alone.
        AccountScreen screen(FakeReply::envelope(meJson()), c.settings);
        ASSERT_TRUE(screen.waitForContent());
        MineSettingRow *row = screen.security()->discoverySetting()->row();
        tap(row);
        auto *dialog =
            screen.waitForShown<OrvatAlertDialog>(QStringLiteral("contact-discovery-dialog"));
        ASSERT_NE(dialog, nullptr);
        auto *title = qobject_cast<QLabel *>(dialog->titleWidget());
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), c.title);
        saveSnapshots(screen.window(), QStringLiteral("contact_discovery_dialog_") + c.name);
        tap(screen.dialogButton(dialog, c.answer));
        ASSERT_TRUE(screen.waitFor([&] {
            screen.advance(50ms);
            return row->value() == c.after;
        }));
        // All four answers go to the acknowledgement route, including the two that merely switch
        // an already acknowledged setting.
        const auto sent = screen.server.requestsTo(
            "POST", kApi + "/me/contact-discovery-settings/acknowledgements");
        ASSERT_EQ(sent.size(), 1);
        // The version sent is the one the settings asked for, 1 in all cases.
        EXPECT_EQ(sent[0].jsonBody(), json({{"discoverable", c.saved}, {"notice_version", 1}}));
        EXPECT_EQ(screen.toast(), QStringLiteral("设置已保存"));
    }
}

TEST(AccountSecurityPage, NothingIsSavedOnceTheSessionChangedUnderTheDialog)
{
    AccountScreen screen;
    ASSERT_TRUE(screen.waitForContent());
    tap(screen.security()->discoverySetting()->row());
    auto *dialog =
        screen.waitForShown<OrvatAlertDialog>(QStringLiteral("contact-discovery-dialog"));
    ASSERT_NE(dialog, nullptr);
    // The user is still "42", as in the profile; only the tokens and the session are new. So it is
    // the change of session, and not a change of user, that has to stop the save.
    screen.container()
        .read(sessionStoreProvider.notifier())
        .setSession(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                    QStringLiteral("42"), SessionStore::Persist::No,
                    SessionStore::Authentication::StartsNew);
    screen.settle();
    if (dialog) {
        tap(screen.dialogButton(dialog, QStringLiteral("允许被找到")));
    }
    // Leaves time for a request that should not have been sent to arrive. Counting at once could
    // give zero merely because it was too early.
    screen.advance(1s);
    EXPECT_EQ(screen.server.count("POST", kApi + "/me/contact-discovery-settings/acknowledgements"),
              0);
    EXPECT_NE(screen.toast(), QStringLiteral("设置已保存"));
}

TEST(AccountSecurityPage, ThePasswordPageChecksTheFormThenTheService)
{
    AccountScreen screen;
    ASSERT_TRUE(screen.waitForContent());
    tap(screen.security()->passwordRow());
    auto *page = screen.waitForShown<ChangePasswordPage>();
    ASSERT_NE(page, nullptr);
    for (AuthLineField *field : {page->currentField(), page->newField(), page->confirmField()})
        EXPECT_EQ(field->editor()->echoMode(), QLineEdit::Password);
    // Index 1 is the eye of the new password; the second tap must hide the text again.
    tap(page->eye(1));
    EXPECT_EQ(page->newField()->editor()->echoMode(), QLineEdit::Normal);
    tap(page->eye(1));
    EXPECT_EQ(page->newField()->editor()->echoMode(), QLineEdit::Password);

    // One letter and 64 digits make 65 characters, one over the limit. Letter and digit are both
    // there, so only the length can be the reason for the refusal.
    const QString long65 = QStringLiteral("a") + QString(64, QLatin1Char('1'));
    // Each row breaks one rule. "abcdefgh" is long enough with 8 characters but has no digit, and
    // "abc12345 " differs from the new password only by its last space, so the comparison must not
    // trim.
    const struct
    {
        QString current;
        QString next;
        QString confirm;
        QString error;
    } refused[] = {
        {"", "abc12345", "abc12345", "请输入当前密码"},
        {"right1234", "abcdefgh", "abcdefgh", "新密码需为 8–64 位，并至少包含字母和数字"},
        {"right1234", long65, long65, "新密码需为 8–64 位，并至少包含字母和数字"},
        {"right1234", "abc12345", "abc12346", "两次输入的新密码不一致"},
        {"right1234", "abc12345", "abc12345 ", "两次输入的新密码不一致"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.error.toStdString());
        // All three fields are set each time because the same page serves every row, and text left
        // from the row before would change which rule fails.
        page->currentField()->setText(c.current);
        page->newField()->setText(c.next);
        page->confirmField()->setText(c.confirm);
        tap(page->submitButton());
        // Settling is enough here, since these refusals come from the form and wait for no reply.
        screen.settle();
        EXPECT_EQ(page->errorLabel()->text(), c.error);
        EXPECT_TRUE(page->errorLabel()->isVisible());
        EXPECT_EQ(page->newField()->text(), c.next) << "a longer password is refused, not cut";
    }
    EXPECT_EQ(screen.server.count("PUT", kApi + "/me/password"), 0);
    saveSnapshots(screen.window(), QStringLiteral("change_password_page"));

    // Gets through the form's own checks, so this time the refusal has to come from the service.
    // The new password starts with a space in both fields, to show later that it is not trimmed.
    page->currentField()->setText(QStringLiteral("wrong1234"));
    page->newField()->setText(QStringLiteral(" abc12345"));
    page->confirmField()->setText(QStringLiteral(" abc12345"));
    tap(page->submitButton());
    // Busy straight after the click, before any reply is handled, which closes the gap in which a
    // second tap could submit again.
    EXPECT_TRUE(page->submitButton()->isBusy());
    ASSERT_TRUE(screen.waitFor([&] { return !page->submitButton()->isBusy(); }));
    EXPECT_EQ(page->errorLabel()->text(), QStringLiteral("原密码不正确"));

    // Turns null when the page is destroyed, which is how the test sees that success closed it. A
    // plain pointer would keep its old value.
    QPointer<ChangePasswordPage> open = page;
    // Only the current password is typed again; the other two fields keep their text through the
    // refusal.
    page->currentField()->setText(QStringLiteral("right1234"));
    tap(page->submitButton());
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(50ms);
        return !open;
    }));
    const auto sent = screen.server.requestsTo("PUT", kApi + "/me/password");
    // The refused attempt and the accepted one; the five refusals by the form added none.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].jsonBody(), json({{"verification_method", "password"},
                                        {"old_password", "right1234"},
                                        {"new_password", " abc12345"}}))
        << "sent as typed";
    EXPECT_EQ(screen.toast(), QStringLiteral("密码修改成功"));
}

TEST(AccountSecurityPage, WhileSigningOutBothButtonsAreDisabled)
{
    AccountScreen screen;
    // Keeps the sign-out request unanswered until it is released below, so the state in between
    // can be looked at for as long as needed. It has to be in place before the confirmation is
    // tapped.
    screen.server.on("DELETE", kApi + "/me/sessions/current", FakeReply::held());
    ASSERT_TRUE(screen.waitForContent());
    // Signing out leads away from this page, so it is held by a guarded pointer.
    QPointer<AccountSecurityPage> page = screen.security();
    tap(page->signOutButton());
    auto *dialog = screen.waitForShown<OrvatAlertDialog>(QStringLiteral("sign-out-dialog"));
    ASSERT_NE(dialog, nullptr);
    saveSnapshots(screen.window(), QStringLiteral("account_security_sign_out_dialog"));
    tap(screen.dialogButton(dialog, QStringLiteral("确认退出")));
    // Ends as well if the page is already gone, so the loop never touches a destroyed page; the
    // assertion after it tells the two outcomes apart.
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(20ms);
        return !page || page->signOutButton()->text() == QStringLiteral("退出中…");
    }));
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->signOutButton()->isEnabled());
    EXPECT_FALSE(page->cancelAccountButton()->isEnabled());
    tap(page->signOutButton());
    screen.advance(50ms);
    int asking = 0;
    // The confirmed dialog may still be in its closing transition and be found by name. Only
    // dialogs that are not closing count as a new question.
    for (OrvatAlertDialog *shown :
         screen.window().findChildren<OrvatAlertDialog *>(QStringLiteral("sign-out-dialog"))) {
        asking += shown->isClosing() ? 0 : 1;
    }
    EXPECT_EQ(asking, 0) << "no second sign-out is asked";

    // With the reply given, the sign-out can finish and the router moves to the login page.
    screen.server.release("DELETE", kApi + "/me/sessions/current", FakeReply::envelope(nullptr));
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(200ms);
        return screen.router().location() == QStringLiteral("/login");
    }));
}

TEST(AccountSecurityPage, CancellingTheAccountNeedsTheAgreementThenSignsOutWithoutAsking)
{
    AccountScreen screen;
    ASSERT_TRUE(screen.waitForContent());
    tap(screen.security()->cancelAccountButton());
    auto *form = screen.waitForShown<CancelAccountForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->confirmButton()->isEnabled()) << "not before the agreement is ticked";
    EXPECT_EQ(form->passwordField()->editor()->echoMode(), QLineEdit::Password);
    saveSnapshots(screen.window(), QStringLiteral("cancel_account_sheet"));
    tap(form->agreement());
    EXPECT_TRUE(form->confirmButton()->isEnabled());
    // The agreement alone enables the button; an empty password is caught by the form, which shows
    // its message at once.
    tap(form->confirmButton());
    EXPECT_EQ(form->errorLabel()->text(), QStringLiteral("请输入登录密码"));

    // Queued for a single request, ahead of the standing success reply: the first confirmation is
    // refused, the second accepted.
    screen.server.enqueue("POST", kApi + "/me/account-cancellations",
                          FakeReply::envelope(nullptr, 40001, QStringLiteral("密码错误"), 400));
    form->passwordField()->setText(QStringLiteral("right1234"));
    form->reasonEdit()->setPlainText(QStringLiteral("  不再使用  "));
    tap(form->confirmButton());
    ASSERT_TRUE(
        screen.waitFor([&] { return form->errorLabel()->text() == QStringLiteral("密码错误"); }));
    EXPECT_EQ(screen.router().location(), QStringLiteral("/mine/security")) << "still signed in";

    // The form stays open with its password, reason and ticked agreement after the refusal, so
    // confirming again is all it takes.
    tap(form->confirmButton());
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(200ms);
        return screen.router().location() == QStringLiteral("/login");
    }));
    const auto sent = screen.server.requestsTo("POST", kApi + "/me/account-cancellations");
    // One refused and one accepted request; the confirmation with an empty password never reached
    // the service.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].jsonBody().value("password", ""), "right1234");
    EXPECT_EQ(sent[1].jsonBody().value("reason_code", ""), "user_initiated");
    // The spaces typed around the reason are removed, whereas the new password above is sent with
    // its space.
    EXPECT_EQ(sent[1].jsonBody().value("reason_note", ""), "不再使用");
    EXPECT_EQ(screen.server.count("DELETE", kApi + "/me/sessions/current"), 0)
        << "the service has ended the session already";
}

} // namespace
