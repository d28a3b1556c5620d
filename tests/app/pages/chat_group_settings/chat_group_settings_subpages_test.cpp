// What the group settings actions open, in a window with a router: the
// member removal page, the report page, the invite QR dialog and its saved
// PNG, and the way back once the viewer left the group.

#include "app/components/chat_group/invite_candidate_row.h"
#include "app/components/chat_group_settings/group_qr_code_dialog.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/components/report/report_form.h"
#include "app/pages/chat_group_settings/chat_group_management_page.h"
#include "app/pages/chat_group_settings/chat_group_settings_actions_ui.h"
#include "app/pages/chat_group_settings/report_chat_group_page.h"
#include "app/viewmodels/chat_group_settings/chat_group_management_state.h"
#include "app/viewmodels/chat_group_settings/report_chat_group_state.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/viewmodels/chat_group_settings/settings_world.h"
#include "tests/support/task_probe.h"

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// text() as UTF-8.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// The texts of the QR codes a scanner finds in `image`.
QStringList scanned(const QImage &image)
{
    // One byte of brightness per pixel, the layout that the Lum format below describes.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // The view points into `gray` without copying, so the image must outlive it. The row stride is
    // passed because QImage pads rows to four bytes: a row 5 pixels wide takes 8.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(),
                                ZXing::ImageFormat::Lum, int(gray.bytesPerLine()));
    QStringList texts;
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view)) {
        if (result.isValid())
            texts.append(QString::fromStdString(result.text()));
    }
    return texts;
}

// Fixture for what is opened from the settings page. show() loads the group into `world` and
// pushes a settings route that is just a named label. Tests open a subpage or an action from
// settingsPage(), then step the clock and read the result from the task that open() or the push
// returned.
class ChatGroupSettingsSubpagesTest : public ::testing::Test
{
protected:
    SettingsWorld world;
    std::unique_ptr<QWidget> window;
    // The router belongs to the window and the view to its widget tree, so neither pointer may be
    // used after window.reset().
    Router *router = nullptr;
    RouterView *view = nullptr;
    // Receives the saved PNG and is removed together with the fixture.
    QTemporaryDir folder;

    ~ChatGroupSettingsSubpagesTest() override
    {
        // The destructor body runs before the members are destroyed, so the widgets go while
        // `world` still exists.
        window.reset();
        drainEvents();
    }

    // The window on "/messages" with the settings route on top.
    void show(const char *role, qint64 memberCount = 4)
    {
        world.open(role);
        // Changed after world.open(), so it concerns what the server answers from here on, not the
        // detail already loaded.
        world.detail["member_count"] = memberCount;
        // Member 3 is the one the removal test picks, and this is the answer to that removal.
        world.server.on("DELETE", SettingsWorld::kMembersPath + QStringLiteral("/3"),
                        FakeReply::envelope(nlohmann::json::object()));
        RouterConfig config;
        config.initialLocation = QStringLiteral("/messages");
        config.routes = {
            Route{.path = QStringLiteral("/messages"),
                  .builder = [](const RouteState &) -> QWidget * {
                      return new QLabel(QStringLiteral("消息"));
                  }},
            Route{.path = QStringLiteral("/chat-groups/:chat_group_id/settings"),
                  .builder = [](const RouteState &) -> QWidget * {
                      auto *page = new QLabel(QStringLiteral("群聊设置"));
                      page->setObjectName(QStringLiteral("settings"));
                      return page;
                  }},
        };
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *scope = new ProviderScope(world.container());
        layout->addWidget(scope);
        router = new Router(std::move(config), window.get());
        view = new RouterView(router);
        scope->setChild(view);
        setOverlayClock(view->overlay(), world.clock.get());
        window->resize(420, 760);
        window->show();
        drainEvents();
        settingsPush = std::make_unique<TaskProbe<std::any>>(
            router->push(QStringLiteral("/chat-groups/7/settings")));
        // Subpages are opened from this label, so show() waits until it is in the window.
        ASSERT_TRUE(waitUntil([&] {
            drainEvents();
            return settingsPage() != nullptr;
        }));
    }
    QWidget *settingsPage() const { return window->findChild<QWidget *>("settings"); }

    // Finishes when the settings route is popped and then holds the value it was popped with.
    std::unique_ptr<TaskProbe<std::any>> settingsPush;

    template <typename W> W *find(const QString &name = {}) const
    {
        // Without a name this finds the first W anywhere in the window.
        return window->findChild<W *>(name);
    }
    void advance(std::chrono::milliseconds by = std::chrono::seconds(1))
    {
        // The clock moves first, then deletions that became due are delivered, then the remaining
        // events. A closed page or dialog is thus gone when advance() returns.
        world.advance(by);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        drainEvents();
    }
    QString toast() const
    {
        // An empty result means that no toast is showing, which the test of the cancelled save
        // relies on.
        OrvatToastPresenter *presenter = OrvatToastPresenter::of(view);
        OrvatToastMessage *shown = presenter ? presenter->currentToast() : nullptr;
        return shown ? shown->message() : QString();
    }
    QPushButton *dialogButton(const QString &text) const
    {
        // Null both without a dialog and without a button of that text, so a check for null also
        // tells whether the question is being asked.
        OrvatAlertDialog *shown = find<OrvatAlertDialog>();
        if (!shown)
            return nullptr;
        for (QPushButton *button : shown->findChildren<QPushButton *>()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }
    static void tap(QWidget *widget)
    {
        // Neither checks for null nor drains events: callers make sure that the widget exists, and
        // wait or advance for whatever isn't immediate.
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    // The widget drawn at scales 1 and 2: its size in device pixels and
    // more than one colour; the pictures are saved under `name` to look at.
    static void expectDrawn(QWidget *widget, const QString &name)
    {
        saveSnapshots(*widget, name);
        for (const qreal scale : {1.0, 2.0}) {
            // The image has size times scale device pixels, and the ratio set on it makes the
            // widget draw at that scale. A page of 420 by 760 gives 840 by 1520 at scale 2.
            QImage image(widget->size() * scale, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(scale);
            image.fill(Qt::transparent);
            widget->render(&image);
            EXPECT_EQ(image.size(), widget->size() * scale);
            QSet<QRgb> colours;
            // Looks at every seventh pixel in both directions and stops at three different values,
            // the number required below. An image left transparent or filled with one colour would
            // give a single value.
            for (int y = 0; y < image.height() && colours.size() < 3; y += 7) {
                for (int x = 0; x < image.width() && colours.size() < 3; x += 7)
                    colours.insert(image.pixel(x, y));
            }
            EXPECT_GE(colours.size(), 3) << "drawn at scale " << scale;
        }
    }
};

TEST_F(ChatGroupSettingsSubpagesTest, TheRemovalPageListsPicksAndCannotBeLeftWhileRemoving)
{
    show("owner", 5);
    // This task ends when the page closes, so `managing.done()` tells whether the page is still
    // open.
    TaskProbe<void> managing(ChatGroupManagementPage::open(settingsPage(), 7));
    ChatGroupManagementPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        page = find<ChatGroupManagementPage>();
        return page && !page->state().loading();
    }));
    advance();
    EXPECT_EQ(page->appBar()->title(), QStringLiteral("群管理"));
    ASSERT_NE(find<QLineEdit>("group_management_search"), nullptr);
    ASSERT_EQ(page->rows().size(), 3);
    EXPECT_EQ(page->rows()[0]->objectName(), QStringLiteral("group_management_member_2"));
    EXPECT_EQ(page->rows()[0]->note(), QStringLiteral("群管理员"));
    EXPECT_EQ(page->rows()[1]->note(), QStringLiteral("群成员"));
    QPushButton *remove = find<QPushButton>("group_management_remove");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->text(), QStringLiteral("移出成员（0）"));
    // Nothing is picked yet, so the count in the label is 0 and the button can't be pressed.
    EXPECT_FALSE(remove->isEnabled());
    expectDrawn(page, QStringLiteral("chat_group_management_page"));

    // Picking takes effect within the click, so the mark, the count and the button are checked
    // without waiting.
    tap(find<InviteCandidateRow>("group_management_member_3"));
    EXPECT_TRUE(find<InviteCandidateRow>("group_management_member_3")->isChecked());
    EXPECT_EQ(remove->text(), QStringLiteral("移出成员（1）"));
    ASSERT_TRUE(remove->isEnabled());

    tap(remove);
    advance();
    ASSERT_NE(dialogButton(QStringLiteral("确认移出")), nullptr);
    // The page already counts as busy while the confirmation is open, before any request is sent:
    // the label changes and the back button is disabled.
    EXPECT_EQ(remove->text(), QStringLiteral("正在处理…"));
    EXPECT_FALSE(page->appBar()->backButton()->isEnabled());
    // Tries both ways out, the call behind leaving and the Escape key. Neither may close the page
    // while the removal is unfinished.
    page->leave();
    QTest::keyClick(page, Qt::Key_Escape);
    advance();
    EXPECT_FALSE(managing.done()) << "a running removal keeps the page";

    tap(dialogButton(QStringLiteral("确认移出")));
    // The request goes out after the confirmation, so its end is waited for before the notice and
    // the single DELETE are checked.
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return !page->state().removing();
    }));
    EXPECT_EQ(page->noticeText(), QStringLiteral("已移出 1 位成员"));
    EXPECT_EQ(world.server.count("DELETE", SettingsWorld::kMembersPath + QStringLiteral("/3")), 1);

    // The same key that was refused above now closes the page, which shows that the block ends
    // with the removal.
    QTest::keyClick(page, Qt::Key_Escape);
    advance();
    EXPECT_TRUE(managing.done()) << "once done, back closes it";
}

TEST_F(ChatGroupSettingsSubpagesTest, TheRemovalPageExplainsWhoCannotUseIt)
{
    show("member");
    TaskProbe<void> managing(ChatGroupManagementPage::open(settingsPage(), 7));
    ChatGroupManagementPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        page = find<ChatGroupManagementPage>();
        return page && !page->state().loading();
    }));
    EXPECT_EQ(page->messageText(), QStringLiteral("仅群主和管理员可管理群成员"));
    // The button exists but is hidden. isVisibleTo() asks about its state within the page, whether
    // or not the page itself is on screen.
    EXPECT_FALSE(find<QPushButton>("group_management_remove")->isVisibleTo(page));

    // Signing out while the page is open replaces the message and doesn't close the page; the
    // viewer still has to leave it.
    world.signOut();
    drainEvents();
    EXPECT_EQ(page->messageText(), QStringLiteral("登录状态已变化，请返回重试"));
    page->leave();
    advance();
    EXPECT_TRUE(managing.done());
}

TEST_F(ChatGroupSettingsSubpagesTest, TheReportPageNamesItsReasonsAndClosesWithTrueOnceAccepted)
{
    world.server.on("POST", QStringLiteral("/api/v1/reports"),
                    FakeReply::envelope(nlohmann::json::object()));
    show("member");
    // Yields a bool when the page closes, and stays unfinished while a report is refused.
    TaskProbe<bool> reporting(ReportChatGroupPage::open(settingsPage(), 7));
    ReportChatGroupPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return (page = find<ReportChatGroupPage>()) != nullptr;
    }));
    advance();
    ReportForm *form = page->form();
    EXPECT_EQ(form->appBar()->title(), QStringLiteral("举报群聊"));
    QStringList labels;
    for (QRadioButton *reason : form->reasonButtons())
        labels.append(reason->text());
    // Compares the order as well as the texts. The test picks the last reason as "other" and the
    // first as an ordinary one.
    EXPECT_EQ(labels,
              (QStringList{"发布不当内容", "骚扰行为", "广告/垃圾信息", "诈骗行为", "其他原因"}));
    expectDrawn(page, QStringLiteral("report_chat_group_page"));

    // The last reason makes the note compulsory. The accessible name and the visible heading are
    // separate texts, so both are checked.
    tap(form->reasonButtons().last());
    EXPECT_EQ(form->noteField()->accessibleName(), QStringLiteral("补充说明（必填）"));
    bool headed = false;
    for (QLabel *label : form->findChildren<QLabel *>())
        headed = headed || label->text() == QStringLiteral("补充说明（必填）");
    EXPECT_TRUE(headed) << "the heading follows the reason";
    // Submitted with an empty note, the form explains itself in a toast and the page stays open.
    tap(form->submitButton());
    advance(std::chrono::milliseconds(100));
    EXPECT_EQ(toast(), QStringLiteral("选择其他原因时，请填写补充说明"));
    EXPECT_FALSE(reporting.done());

    // An ordinary reason makes the note optional again, so the same empty note is now accepted.
    tap(form->reasonButtons().first());
    EXPECT_EQ(form->noteField()->accessibleName(), QStringLiteral("补充说明（可选）"));
    tap(form->submitButton());
    ASSERT_TRUE(waitUntil([&] {
        // Closing after the accepted report depends on the world's clock, so each round advances
        // it as well as handling events.
        advance(std::chrono::milliseconds(50));
        return reporting.done();
    }));
    EXPECT_TRUE(reporting.value());
}

TEST_F(ChatGroupSettingsSubpagesTest, TheQrCardIsSavedAsAPngThreeTimesItsSize)
{
    show("owner");
    // The actions are called directly over the settings label, without the page that would
    // normally start them.
    ChatGroupSettingsActionsUi ui = makeChatGroupSettingsActionsUi(settingsPage());
    ChatGroupInviteCode code;
    code.inviteCode = QStringLiteral("JOIN-7-ABCDEFG");
    code.codeDelivery = QStringLiteral("initial");
    // 25 hours is one hour more than a day and is rounded up, so the label checked below says 2
    // days.
    code.expiresAt = world.clock->nowUtc().addSecs(25 * 3600);
    ui.showInviteCode(*world.state->detail(), code);
    advance();
    GroupQrCodeDialog *dialog = find<GroupQrCodeDialog>();
    ASSERT_NE(dialog, nullptr);
    // A code without modules would leave the card with nothing to scan.
    EXPECT_FALSE(dialog->codeView()->modules().isEmpty());
    EXPECT_TRUE(dialog->expiryLabel()->text().startsWith(QStringLiteral("该二维码2天内")));
    expectDrawn(dialog->card(), QStringLiteral("group_qr_card"));

    // Cancelled: nothing is said. A second tap while saving does nothing.
    TaskProbe<void> first(dialog->save());
    // Both calls are made before events are handled, so the second meets a save that is still
    // running. The picker has no path chosen yet, which makes the first one end as cancelled.
    TaskProbe<void> second(dialog->save());
    EXPECT_EQ(dialog->saveButton()->text(), QStringLiteral("正在保存..."));
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return first.done() && !dialog->saving();
    }));
    // Two calls to save() opened the picker once, so the second one was ignored.
    EXPECT_EQ(world.engine.filePicker().callsOf(QStringLiteral("saveFile")).size(), 1);
    EXPECT_TRUE(toast().isEmpty()) << toast().toStdString();

    const QString target = folder.filePath(QStringLiteral("group.png"));
    // From here the picker answers with this path, so the next save writes a file.
    world.engine.filePicker().choosePath(QStringLiteral("saveFile"), target);
    tap(dialog->saveButton());
    // The file can exist before it is completely written, so the end of saving is waited for too.
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return !dialog->saving() && QFile::exists(target);
    }));
    EXPECT_EQ(toast(), QStringLiteral("已保存图片文件"));
    // The suggested name contains the group id, 7. The last call is read because the cancelled
    // attempt was recorded as well.
    EXPECT_TRUE(world.engine.filePicker()
                    .callsOf(QStringLiteral("saveFile"))
                    .last()
                    .argument(QStringLiteral("fileName"))
                    .toString()
                    .startsWith(QStringLiteral("orvat_group_7_")));
    const QImage saved(target);
    ASSERT_FALSE(saved.isNull());
    // The factor applies to the card's logical size, so a card of 300 by 400 would give a picture
    // of 900 by 1200.
    EXPECT_EQ(saved.size(), dialog->card()->size() * 3);
    // Reads the code back from the saved file. Comparing whole lists also requires that exactly
    // one code is found.
    EXPECT_EQ(scanned(saved), QStringList{"JOIN-7-ABCDEFG"}) << "the code scans as the invite code";
}

TEST_F(ChatGroupSettingsSubpagesTest, LeavingTheGroupPopsTheSettingsWithTrue)
{
    show("member");
    ChatGroupSettingsActionsUi ui = makeChatGroupSettingsActionsUi(settingsPage());
    ui.returnAfterMembershipEnded();
    ASSERT_TRUE(waitUntil([&] {
        // The pop is waited for through the result of the settings route that show() pushed.
        advance(std::chrono::milliseconds(100));
        return settingsPush->done();
    }));
    // The pointer form of any_cast gives null when the value is empty or of another type, instead
    // of throwing. A route closed without a result is thus told apart from one popped with a bool.
    const bool *popped = std::any_cast<bool>(&settingsPush->value());
    ASSERT_NE(popped, nullptr);
    EXPECT_TRUE(*popped);
    // The settings route is gone and the start location below it is current again.
    EXPECT_EQ(router->location(), QStringLiteral("/messages"));
}

} // namespace
