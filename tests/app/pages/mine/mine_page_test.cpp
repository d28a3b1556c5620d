// The mine tab over a loopback service: the member and creator content, the
// cached user while the profile is missing, the failures, the refreshes, the
// Sorv number's copy and the personal QR code saved as a PNG.
#include "app/components/mine/mine_dashboard_entries.h"
#include "app/components/mine/mine_inline_notice.h"
#include "app/components/mine/mine_menu_section.h"
#include "app/components/mine/mine_profile_header.h"
#include "app/components/mine/mine_quick_actions.h"
#include "app/components/mine/mine_quick_actions_layout.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/mine/mine_status_badge.h"
#include "app/components/mine/sorv_id_actions.h"
#include "app/components/mine/sorv_qr_dialog.h"
#include "app/core/errors/api_exception.h"
#include "app/managers/ov_current_user_controller.h"
#include "app/pages/mine/mine_error_card.h"
#include "app/pages/mine/mine_initial_header.h"
#include "app/pages/mine/mine_page.h"
#include "app/stores/shell/primary_tab_refresh.h"
#include "app/stores/shell/primary_tabs.h"
#include "app/viewmodels/mine/mine_refresh_status.h"
#include "app/viewmodels/mine/mine_view_model.h"
#include "framework/routing/navigator_stack.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/label_page.h"
#include "tests/app/pages/support/routed_page_screen.h"
#include "tests/support/task_probe.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// text() as UTF-8.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

const QString kMe = QStringLiteral("/api/v1/me");

// The reply for user 42, the same id cachedUser() uses, so the page takes the two for one account.
// The statistics all differ, so a card that reads the wrong field shows a wrong number. The empty
// bio and the empty creator object lead to the header's invitation text and the member content.
json memberJson(const char *sorvId = "mira_2024", const char *applicationStatus = "resubmitted")
{
    return {{"id", 42},
            {"sorv_handle", sorvId},
            {"status", "normal"},
            {"profile", {{"nickname", "米拉"}, {"bio", ""}, {"version", 3}}},
            {"statistics",
             {{"following_count", 3},
              {"followers_count", 10},
              {"likes_received_count", 5},
              {"post_count", 7},
              {"comment_count", 1},
              {"joined_community_count", 2},
              {"joined_chat_group_count", 4},
              {"favorites_count", 6}}},
            {"creator", json::object()},
            {"creator_application", {{"status", applicationStatus}}},
            {"capabilities", {{"can_apply_creator", true}}}};
}

// Fills in the creator block of the member reply. The bio is two spaces, so the header has to
// treat it as blank and fall back to the intro. The three counts cover the number format: 12000
// shows as 1.2万, 30000 as 3万 and 999 unchanged.
json creatorJson(const char *status = "active", json level = "LV3")
{
    json profile = memberJson();
    profile["profile"]["bio"] = "  ";
    profile["creator"] = {{"id", "c9"},          {"status", status},
                          {"level", level},      {"display_name", "米拉"},
                          {"intro", "拍城市夜景"}, {"version", 2},
                          {"post_count", 12000}, {"follower_count", 30000},
                          {"like_count", 999}};
    return profile;
}

// The user known before any profile arrives. The nickname differs from the one in memberJson(), so
// a test can tell which of the two the page is showing. A creator also gets an id and an active
// status, not just the flag.
std::optional<OVUser> cachedUser(bool creator, const char *nickname = "缓存米拉")
{
    OVUser::Fields fields;
    fields.id = QStringLiteral("42");
    fields.status = QStringLiteral("normal");
    fields.nickname = QString::fromUtf8(nickname);
    fields.creator = creator;
    if (creator) {
        fields.creatorId = QStringLiteral("c9");
        fields.creatorStatus = QStringLiteral("active");
    }
    return OVUser(std::move(fields));
}

// Hands out the given user at once, with no load behind it; nullopt stands for nothing cached.
class FixedCurrentUser : public OVCurrentUserController
{
public:
    explicit FixedCurrentUser(std::optional<OVUser> user)
        : m_user(std::move(user))
    {}

protected:
    std::optional<OVUser> build() override { return m_user; }

private:
    std::optional<OVUser> m_user;
};

// A holder whose one load ends as the test says: a profile or a failure.
class ScriptedMineViewModel : public MineViewModel
{
public:
    explicit ScriptedMineViewModel(std::function<MineProfile()> load)
        : m_load(std::move(load))
    {}

protected:
    QCoro::Task<MineProfile> build() override { return loaded(m_load); }

private:
    // A static coroutine that takes the function by value: its frame owns the copy, so the load
    // does not depend on the holder staying alive. An exception from load() ends up in the task,
    // where it counts as a failed load, instead of leaving build().
    static QCoro::Task<MineProfile> loaded(std::function<MineProfile()> load) { co_return load(); }

    std::function<MineProfile()> m_load;
};

// The QR texts a scanner finds in `image`.
QStringList scanned(const QImage &image)
{
    // The view only points at these pixels, so the grey image must outlive it. QImage pads each
    // row to a multiple of 4 bytes, which is why the row length is passed as well: a width of 390
    // takes 392 bytes a row.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(),
                                ZXing::ImageFormat::Lum, int(gray.bytesPerLine()));
    QStringList texts;
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view)) {
        if (result.isValid())
            texts.append(QString::fromStdString(result.text()));
    }
    return texts;
}

// The mine page in a routed window, with its profile from one of two sources: a reply of the fake
// server, loaded by the app's own view model, or a function that replaces that view model. The
// constructor sets up replies and overrides first, because opening the page starts the load.
class MineScreen : public RoutedPageScreen
{
public:
    struct Options
    {
        std::optional<FakeReply> me;
        std::optional<OVUser> cached;
        std::function<MineProfile()> scripted; // instead of the service
        QSize size{390, 820};
    };

    explicit MineScreen(Options options)
    {
        if (options.me)
            server.on("GET", kMe, *options.me);
        std::vector<Override> overrides;
        std::optional<OVUser> cached = options.cached;
        // Overridden in every case, also with nothing cached, so what the page knows of the user
        // comes from the options alone.
        overrides.push_back(ovCurrentUserProvider.overrideWith(
            [cached] { return std::make_shared<FixedCurrentUser>(cached); }));
        if (options.scripted) {
            std::function<MineProfile()> load = options.scripted;
            overrides.push_back(mineViewModelProvider.overrideWith(
                [load] { return std::make_shared<ScriptedMineViewModel>(load); }));
        }
        build(std::move(overrides),
              [](ProviderContainer &) {
                  std::vector<RouteEntry> routes{
                      Route{.path = QStringLiteral("/mine"),
                            .builder = [](const RouteState &) { return new MinePage; }}};
                  // The places the page can lead to are plain labels: a test checks where a tap
                  // went by location, without building the real pages.
                  for (const char *path :
                       {"/mine/settings", "/mine/edit-profile", "/mine/creator-application",
                        "/mine/creator-homepage", "/mine/creator-content-management",
                        "/mine/creator-settings", "/mine/followed-creators", "/mine/posts",
                        "/mine/groups", "/mine/circles", "/mine/favorites", "/login"})
                      routes.push_back(
                          Route{.path = QString::fromLatin1(path), .builder = labelPage});
                  return routes;
              },
              options.size);
        open(QStringLiteral("/mine"), {});
        // Lets the opening of the route play out before a test taps anything.
        advance(400ms);
    }

    MinePage *mine() const { return page<MinePage>(); }
    // Until the page shows `kind` (the load and any retry on the clock done).
    bool waitForContent(MineContentKind kind)
    {
        // Every check moves the clock by 100 ms first, so delayed work such as a retry comes due.
        // The content kind alone is not enough, as it can already match while a reload is still
        // running.
        return waitFor([this, kind] {
            advance(100ms);
            return mine() && mine()->contentKind() == kind &&
                   !container().read(mineViewModelProvider).isLoading();
        });
    }
    // The first match anywhere in the window, or null. A widget that is there but hidden is found
    // too, so tests check isVisible() separately.
    template <typename W> W *find(const char *name = nullptr)
    {
        QWidget &shown = window();
        return name ? shown.template findChild<W *>(QString::fromLatin1(name))
                    : shown.template findChild<W *>();
    }
    QStringList stack() { return router().rootNavigator()->locations(); }
};

// The first load fails for good at once (no retry), so the failure shows at once.
FakeReply refused()
{
    return FakeReply::envelope(nullptr, 40000, QStringLiteral("暂不可用"), 400);
}

void tap(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Follows one reply from the server through the view model to the header, the quick actions and
// the application entry.
TEST(MinePage, AMemberSeesTheirProfileCountsAndApplication)
{
    MineScreen screen({.me = FakeReply::envelope(memberJson())});
    ASSERT_TRUE(screen.waitForContent(MineContentKind::member));
    auto *header = screen.find<MineProfileHeader>();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->nicknameLabel()->accessibleName(), QStringLiteral("米拉"));
    EXPECT_TRUE(header->sorvIdLine()->isVisible());
    EXPECT_EQ(header->sorvIdLine()->text(), QStringLiteral("Sorv_ID: mira_2024"));
    EXPECT_TRUE(header->qrButton()->isVisible());
    // The bio in the reply is empty, so the line invites the user to write one.
    EXPECT_EQ(header->bioLabel()->text(), QStringLiteral("去编辑个人资料，介绍一下你自己吧"));

    auto *actions = screen.find<MineQuickActions>();
    ASSERT_NE(actions, nullptr);
    QStringList labels;
    QList<std::optional<qint64>> counts;
    for (MineQuickActionCard *card : actions->cards()) {
        labels.append(card->label());
        counts.append(card->count());
    }
    EXPECT_EQ(labels, (QStringList{"关注", "动态", "社群", "社区", "收藏"}));
    // In card order these are following_count, post_count, joined_chat_group_count,
    // joined_community_count and favorites_count. Followers, likes and comments have no card here.
    EXPECT_EQ(counts, (QList<std::optional<qint64>>{3, 7, 4, 2, 6}));

    auto *entry = screen.find<MineMenuSection>("mine-creator-application-entry");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->rows().first()->title(), QStringLiteral("申请进度"));
    // The reply says resubmitted, which reads the same as pending.
    EXPECT_EQ(entry->rows().first()->value(), QStringLiteral("审核中"));
    EXPECT_EQ(screen.find<MineErrorCard>()->isVisible(), false);
    saveSnapshots(screen.window(), QStringLiteral("mine_page_member"));

    // Each quick action opens its page, guarded against a double tap.
    tap(actions->cards()[0]);
    // No time passes on the clock between the two taps, so the second one falls inside the guard.
    tap(actions->cards()[0]);
    screen.advance(600ms);
    EXPECT_EQ(screen.stack().last(), QStringLiteral("/mine/followed-creators"));
    // last() shows that the right page is on top, and the count that the second tap did not push
    // another copy of it.
    EXPECT_EQ(screen.stack().count(QStringLiteral("/mine/followed-creators")), 1);
}

// Checks the mapping by itself, without a window. A status that is known but not in progress, such
// as none or withdrawn, invites the user to apply. A missing or blank status must not do that,
// since it only means that the state is not known yet.
TEST(MinePage, TheApplicationEntryFollowsTheStatusTable)
{
    const struct
    {
        std::optional<QString> status;
        const char *title;
        const char *value;
    } cases[] = {
        {QStringLiteral("pending"), "申请进度", "审核中"},
        {QStringLiteral("resubmitted"), "申请进度", "审核中"},
        {QStringLiteral("rejected"), "查看审核结果", "未通过"},
        {QStringLiteral("approved"), "认证进度", "已通过"},
        {QStringLiteral("none"), "成为UP主", "加入岚汐计划"},
        {QStringLiteral("withdrawn"), "成为UP主", "加入岚汐计划"},
        {std::nullopt, "UP主认证", "状态待同步"},
        {QStringLiteral(" "), "UP主认证", "状态待同步"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(mineApplicationEntry(c.status),
                  (MineApplicationEntry{QString::fromUtf8(c.title), QString::fromUtf8(c.value)}));
    }
}

// The counterpart of the member test: an active creator record swaps the header, drops the
// application entry and adds the creator centre.
TEST(MinePage, AnActiveCreatorSeesTheCreatorHeaderAndCentre)
{
    MineScreen screen({.me = FakeReply::envelope(creatorJson())});
    ASSERT_TRUE(screen.waitForContent(MineContentKind::creator));
    auto *header = screen.find<MineCreatorHeader>();
    ASSERT_NE(header, nullptr);
    // The level arrives as LV3 and is shown as Lv.3.
    EXPECT_EQ(header->levelLabel()->text(), QStringLiteral("UP主等级: Lv.3"));
    EXPECT_EQ(header->statTexts(), (QStringList{"1.2万", "3万", "999"}));
    EXPECT_EQ(header->lineLabel()->text(), QStringLiteral("拍城市夜景")) << "a blank bio gives way";
    EXPECT_EQ(screen.find<MineMenuSection>("mine-creator-application-entry"), nullptr);
    auto *centre = screen.find<MineCreatorCenter>();
    ASSERT_NE(centre, nullptr);
    EXPECT_FALSE(centre->heading()->isTappable());
    EXPECT_FALSE(centre->heading()->showsChevron());
    QStringList buttons;
    for (QPushButton *button : centre->buttons())
        buttons.append(button->text());
    EXPECT_EQ(buttons, (QStringList{"我的主页", "内容管理", "创作者设置"}));
    saveSnapshots(screen.window(), QStringLiteral("mine_page_creator"));

    // Index 1 is 内容管理 in the list checked above, so the location below ties the label to its
    // route.
    tap(centre->buttons()[1]);
    screen.advance(600ms);
    EXPECT_EQ(screen.router().location(), QStringLiteral("/mine/creator-content-management"));
}

TEST(MinePage, OnlyAnActiveVerifiedCreatorGetsTheCreatorContent)
{
    // The creator record exists but is not active: not verified.
    MineScreen screen({.me = FakeReply::envelope(creatorJson("pending"))});
    ASSERT_TRUE(screen.waitForContent(MineContentKind::member));
    EXPECT_NE(screen.find<MineMenuSection>("mine-creator-application-entry"), nullptr);
    EXPECT_EQ(screen.find<MineCreatorCenter>(), nullptr);

    // The prefix is read in either case and the number is kept whole, so lv12 gives Lv.12. A
    // missing or empty level falls back to Lv.1.
    const struct
    {
        std::optional<QString> level;
        const char *label;
    } levels[] = {
        {QStringLiteral("LV3"), "Lv.3"},
        {QStringLiteral("lv12"), "Lv.12"},
        {std::nullopt, "Lv.1"},
        {QStringLiteral(""), "Lv.1"},
    };
    for (const auto &l : levels)
        EXPECT_EQ(mineCreatorLevelLabel(l.level), QString::fromUtf8(l.label));
}

// The line needs a number that is not empty, while the QR button also needs one that a code can be
// made from. The digits-only row keeps the two rules apart: line shown, button hidden.
TEST(MinePage, TheSorvNumberLineAndQrButtonFollowTheNumber)
{
    const struct
    {
        const char *sorvId;
        bool line;
        bool qr;
    } cases[] = {
        {"", false, false},
        {"13800000001", true, false}, // digits only: no code can be made, and nothing throws
        {"mira_2024", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sorvId);
        // A new screen for each row, because the profile is served when the page opens.
        MineScreen screen({.me = FakeReply::envelope(memberJson(c.sorvId))});
        ASSERT_TRUE(screen.waitForContent(MineContentKind::member));
        auto *header = screen.find<MineProfileHeader>();
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->sorvIdLine()->isVisible(), c.line);
        EXPECT_EQ(header->qrButton()->isVisible(), c.qr);
        // The helper has to agree with the button, so the rule cannot drift between them.
        EXPECT_EQ(sorvQrAvailable(QString::fromUtf8(c.sorvId)), c.qr);
    }
}

TEST(MinePage, TheLineCopiesTheNumberAndAnEmptyNumberCopiesNothing)
{
    MineScreen screen({.me = FakeReply::envelope(memberJson())});
    ASSERT_TRUE(screen.waitForContent(MineContentKind::member));
    // The clipboard belongs to the whole application and may hold text from an earlier test. A
    // known text makes it visible that the empty copy left it alone.
    QApplication::clipboard()->setText(QStringLiteral("之前的内容"));
    // Called directly, since the header hides the line when the number is empty and there is
    // nothing to tap.
    copySorvId(screen.mine(), QString());
    screen.settle();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("之前的内容"));
    EXPECT_TRUE(screen.toast().isEmpty());

    tap(screen.find<MineProfileHeader>()->sorvIdLine());
    screen.settle();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("mira_2024"));
    EXPECT_EQ(screen.toast(), QStringLiteral("Sorv_ID 已复制"));
}

// Runs the save from the button to the file and back: first with no path chosen, then with one,
// and at the end a scanner reads the saved picture.
TEST(MinePage, TheQrDialogSavesACodeThatScansAsThePersonalLink)
{
    // Declared before the screen, so the folder is removed only after the screen is gone.
    QTemporaryDir folder;
    MineScreen screen({.me = FakeReply::envelope(memberJson())});
    ASSERT_TRUE(screen.waitForContent(MineContentKind::member));
    tap(screen.find<MineProfileHeader>()->qrButton());
    screen.advance(300ms);
    auto *dialog = screen.find<SorvQrDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->modules().isEmpty());
    saveSnapshots(screen.window(), QStringLiteral("mine_qr_dialog"));

    // Cancelled: nothing is said. A second tap while saving does nothing.
    TaskProbe<void> first(dialog->save());
    TaskProbe<void> second(dialog->save());
    // Checked before any events run: save() has to enter the saving state at once, or the second
    // call above would get through.
    EXPECT_EQ(dialog->saveButton()->text(), QStringLiteral("正在保存..."));
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    ASSERT_TRUE(screen.waitFor([&] {
        screen.settle();
        return first.done() && !dialog->saving();
    }));
    // Two calls to save() but one file dialog, so the second call ended without asking for a path.
    EXPECT_EQ(screen.engine.filePicker().callsOf(QStringLiteral("saveFile")).size(), 1);
    EXPECT_TRUE(screen.toast().isEmpty()) << screen.toast().toStdString();

    const QString target = folder.filePath(QStringLiteral("personal.png"));
    // From here on the file dialog answers with this path instead of a cancel.
    screen.engine.filePicker().choosePath(QStringLiteral("saveFile"), target);
    tap(dialog->saveButton());
    ASSERT_TRUE(screen.waitFor([&] {
        screen.settle();
        // The file can exist before it is written to the end, so the dialog must have finished as
        // well before the picture is read.
        return !dialog->saving() && QFile::exists(target);
    }));
    EXPECT_EQ(screen.toast(), QStringLiteral("已保存图片文件"));
    const QString name = screen.engine.filePicker()
                             .callsOf(QStringLiteral("saveFile"))
                             .last()
                             .argument(QStringLiteral("fileName"))
                             .toString();
    // The name carries the virtual clock's time, which makes it predictable. Only the start is
    // compared, so what follows the time is left open.
    EXPECT_TRUE(name.startsWith(QStringLiteral("sorvane_personal_mira_2024_") +
                                QString::number(screen.clock->epochMillis())))
        << name.toStdString();
    const QImage saved(target);
    ASSERT_FALSE(saved.isNull());
    // The picture is drawn at three times the size of the area on screen: an area of 300 by 400
    // would give 900 by 1200 pixels.
    EXPECT_EQ(saved.size(), dialog->captureArea()->size() * 3);
    // Comparing the whole list also requires that the picture holds exactly one readable code.
    EXPECT_EQ(scanned(saved), QStringList{QStringLiteral("sorvane://user/mira_2024")});
}

// The load succeeds but brings id 7, while the cached user is 42. The page must not show one
// account's data under another, so it stays with the cached user.
TEST(MinePage, AnotherAccountsProfileIsIgnoredForTheCachedUser)
{
    MineScreen screen({.cached = cachedUser(false), .scripted = [] {
                           MineProfile other;
                           other.id = 7;
                           other.nickname = QStringLiteral("别人");
                           return other;
                       }});
    // Waits for the value itself, so the checks below show a profile that was turned down and not
    // one that is still on its way.
    ASSERT_TRUE(screen.waitFor([&] {
        screen.settle();
        return screen.container().read(mineViewModelProvider).hasValue();
    }));
    screen.settle();
    EXPECT_EQ(screen.mine()->contentKind(), MineContentKind::initial);
    auto *initial = screen.find<MineInitialHeader>();
    ASSERT_NE(initial, nullptr);
    EXPECT_EQ(initial->nicknameLabel()->text(), QStringLiteral("缓存米拉"));
    // With the foreign profile ignored, the page still counts as loading.
    EXPECT_FALSE(screen.window().findChildren<QWidget *>(QStringLiteral("mine-profile-loading")).isEmpty());
    EXPECT_EQ(screen.find<MineProfileHeader>(), nullptr);
}

TEST(MinePage, AFailedLoadShowsTheNoticeOrTheErrorCard)
{
    // Makes a load that throws the given failure. The return type has to be written out, because a
    // body that only throws would otherwise be deduced as void and not fit the scripted function.
    const auto failing = [](ApiExceptionType type) {
        return [type]() -> MineProfile { throw ApiException(type, QStringLiteral("失败")); };
    };
    // The small notice is for a lost connection with a cached user to fall back on. An expired
    // login gets the card even with a cached user, because only a new login helps. With nothing
    // cached the card shows, and its title tells a connection failure from a server one. A null
    // title means no card.
    const struct
    {
        const char *what;
        ApiExceptionType type;
        bool cached;
        bool notice;
        const char *title; // of the error card, when there is one
        const char *action;
    } cases[] = {
        {"offline, cached", ApiExceptionType::connection, true, true, nullptr, nullptr},
        {"unauthorized, cached", ApiExceptionType::unauthorized, true, false, "登录状态已失效",
         "重新登录"},
        {"offline, nothing cached", ApiExceptionType::connection, false, false, "网络似乎有些波动",
         "重新加载"},
        {"server, nothing cached", ApiExceptionType::server, false, false,
         "个人资料暂时没有加载出来", "重新加载"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MineScreen screen({.cached = c.cached ? cachedUser(true) : std::nullopt,
                           .scripted = failing(c.type)});
        ASSERT_TRUE(screen.waitFor([&] {
            screen.settle();
            return screen.container().read(mineViewModelProvider).hasError();
        }));
        screen.settle();
        EXPECT_EQ(screen.mine()->cachedNotice()->isVisible(), c.notice);
        MineErrorCard *card = screen.mine()->errorCard();
        // The card exists in every row, and only its visibility changes.
        EXPECT_EQ(card->isVisible(), c.title != nullptr);
        if (c.title) {
            EXPECT_EQ(card->titleLabel()->text(), QString::fromUtf8(c.title));
            EXPECT_EQ(card->actionButton()->text(), QString::fromUtf8(c.action));
        }
        EXPECT_EQ(screen.mine()->contentKind(), MineContentKind::initial);
        if (c.cached) {
            auto *initial = screen.find<MineInitialHeader>();
            ASSERT_NE(initial, nullptr);
            // The creator tag comes from the cached user, so it stays although no profile was
            // loaded.
            ASSERT_NE(initial->creatorTag(), nullptr);
            EXPECT_EQ(initial->creatorTag()->accessibleName(), QStringLiteral("已认证UP主"));
        }
        if (c.type == ApiExceptionType::unauthorized)
            saveSnapshots(screen.window(), QStringLiteral("mine_page_error"));
        if (c.notice)
            saveSnapshots(screen.window(), QStringLiteral("mine_page_cached"));
    }
}

TEST(MinePage, TheErrorCardsRetryLoadsTheProfile)
{
    MineScreen screen({.me = refused()});
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(100ms);
        return screen.mine()->errorCard()->isVisible();
    }));
    EXPECT_EQ(screen.mine()->errorCard()->titleLabel()->text(),
              QStringLiteral("个人资料暂时没有加载出来"));
    EXPECT_EQ(screen.mine()->errorCard()->actionButton()->text(), QStringLiteral("重新加载"));

    // Replaces the refusal before the tap, as the button starts the new request.
    screen.server.on("GET", kMe, FakeReply::envelope(memberJson()));
    tap(screen.mine()->errorCard()->actionButton());
    ASSERT_TRUE(screen.waitForContent(MineContentKind::member));
    EXPECT_FALSE(screen.mine()->errorCard()->isVisible());
}

// The same failure twice, told apart by who asked: the shell's refresh stays silent, while the
// user's own key press gets an answer. The profile loaded before stays on the page both times.
TEST(MinePage, AForegroundRefreshFailureKeepsTheProfileAndSaysSo)
{
    MineScreen screen({.me = FakeReply::envelope(memberJson())});
    ASSERT_TRUE(screen.waitForContent(MineContentKind::member));
    screen.server.on("GET", kMe, FakeReply::envelope(nullptr, 50200, QStringLiteral("网关"), 502));

    // The shell's background refresh fails quietly.
    screen.container().read(primaryTabRefreshProvider.notifier()).requestRefresh(mineTab, RefreshOrigin::Background);
    ASSERT_TRUE(screen.waitFor([&] {
        screen.settle();
        // Both conditions are needed. The status also reads as not refreshing before the request
        // starts, and the request is counted before its failure has been handled.
        return screen.server.count("GET", kMe) == 2 &&
               !screen.container().read(mineRefreshStatusProvider).isRefreshing;
    }));
    // Gives a wrongly raised notice the time to appear before its absence is checked.
    screen.advance(100ms);
    EXPECT_FALSE(screen.mine()->statusNotice()->isVisible());

    // F5 is the user's: the same failure is said.
    screen.mine()->setFocus();
    QTest::keyClick(screen.mine(), Qt::Key_F5);
    ASSERT_TRUE(screen.waitFor([&] {
        screen.settle();
        return screen.mine()->statusNotice()->isVisible();
    }));
    // The first load, the background refresh and F5 make three, so no failed refresh was repeated
    // on its own.
    EXPECT_EQ(screen.server.count("GET", kMe), 3);
    EXPECT_EQ(screen.mine()->statusNotice()->message(), QStringLiteral("刷新失败，当前展示上次内容"));
    EXPECT_EQ(screen.mine()->contentKind(), MineContentKind::member);
    EXPECT_NE(screen.find<MineProfileHeader>(), nullptr);
    saveSnapshots(screen.window(), QStringLiteral("mine_page_refresh_failed"));
}

TEST(MinePage, ANewLoadOfTheHolderShowsTheNewCounts)
{
    MineScreen screen({.me = FakeReply::envelope(memberJson())});
    ASSERT_TRUE(screen.waitForContent(MineContentKind::member));
    json more = memberJson();
    // Only the first card's count differs from the first reply, 4 in place of 3, so seeing 4
    // proves that the second reply arrived.
    more["statistics"]["following_count"] = 4;
    screen.server.on("GET", kMe, FakeReply::envelope(more));
    // What a follow elsewhere does to the holder.
    screen.container().invalidate(mineViewModelProvider);
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(100ms);
        // Looked up again at every check, because the reload may rebuild the row and leave an
        // older pointer dangling.
        auto *actions = screen.find<MineQuickActions>();
        return actions && actions->cards()[0]->count() == 4;
    }));
}

// A creator known only from the cache may have lost that standing, so a tap asks the server first
// and opens the route only when the new profile confirms it.
TEST(MinePage, TheCachedCreatorRouteRefreshesFirst)
{
    MineScreen screen({.me = refused(), .cached = cachedUser(true)});
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(100ms);
        return screen.mine()->cachedNotice()->isVisible();
    }));
    auto centreButton = [&](int i) {
        auto *centre = screen.find<MineCreatorCenter>();
        // Null both when the centre is missing and when the index is out of range, since value()
        // gives a default there.
        return centre ? centre->buttons().value(i) : nullptr;
    };
    ASSERT_NE(centreButton(0), nullptr);

    // Still failing: the identity cannot be confirmed.
    screen.server.on("GET", kMe, FakeReply::envelope(nullptr, 50300, QStringLiteral("维护中"), 503));
    tap(centreButton(0));
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(100ms);
        return !screen.toast().isEmpty();
    }));
    EXPECT_EQ(screen.toast(), QStringLiteral("暂时无法确认创作者身份，请检查网络后重试"));
    // The refused route was not opened.
    EXPECT_EQ(screen.router().location(), QStringLiteral("/mine"));
    // Long enough for the toast to go, so it is not in the way of the second attempt.
    screen.advance(4s);

    // Confirmed: the route opens.
    screen.server.on("GET", kMe, FakeReply::envelope(creatorJson()));
    // Index 2 is 创作者设置, which leads to the creator settings route.
    tap(centreButton(2));
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(100ms);
        return screen.router().location() == QStringLiteral("/mine/creator-settings");
    }));
}

// The third outcome of the same check: the server answers, but the profile has no active creator
// record. The route stays closed and the toast says why.
TEST(MinePage, ACachedCreatorWhoseProfileIsNotActiveIsTold)
{
    MineScreen screen({.me = refused(), .cached = cachedUser(true)});
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(100ms);
        return screen.mine()->cachedNotice()->isVisible();
    }));
    screen.server.on("GET", kMe, FakeReply::envelope(memberJson()));
    screen.mine()->openCachedCreatorRoute(QStringLiteral("/mine/creator-homepage"));
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(100ms);
        return !screen.toast().isEmpty();
    }));
    EXPECT_EQ(screen.toast(), QStringLiteral("创作者身份尚未生效，已为你刷新账号状态"));
    EXPECT_EQ(screen.router().location(), QStringLiteral("/mine"));
    // The profile fetched for the check is kept, so the page leaves the cached content for the
    // member content.
    EXPECT_EQ(screen.mine()->contentKind(), MineContentKind::member);
}

// At a width of 300 the cards do not fit and the row scrolls; at 600 they do. Keys and wheel are
// tried on the narrow one.
TEST(MinePage, TheQuickActionsScrollSidewaysWhenNarrow)
{
    MineScreen screen({.me = FakeReply::envelope(memberJson()), .size = QSize(300, 820)});
    ASSERT_TRUE(screen.waitForContent(MineContentKind::member));
    MineQuickActionsLayout *row = screen.find<MineQuickActions>()->row();
    ASSERT_TRUE(row->scrollsSideways());
    EXPECT_EQ(row->offset(), 0);
    QTest::keyClick(row, Qt::Key_Right);
    EXPECT_GT(row->offset(), 0);
    QTest::keyClick(row, Qt::Key_Left);
    EXPECT_EQ(row->offset(), 0);
    // One notch of an ordinary vertical wheel, turned towards the user. The row has to take it as
    // a sideways move, and the event goes to the viewport because that is where a scroll area
    // receives wheel events.
    QWheelEvent wheel(QPointF(10, 10), row->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(row->viewport(), &wheel);
    EXPECT_GT(row->offset(), 0);

    MineScreen wide({.me = FakeReply::envelope(memberJson()), .size = QSize(600, 820)});
    ASSERT_TRUE(wide.waitForContent(MineContentKind::member));
    EXPECT_FALSE(wide.find<MineQuickActions>()->row()->scrollsSideways());
}

} // namespace
