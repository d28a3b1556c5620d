// The create-group page in a routed window over a loopback service: what it
// shows for the account, the draft and the policy, and what a tap sends.

#include "app/api/client/network_client_provider.h"
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/components/messages/friend_pick_list_view.h"
#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_user_manager_provider.h"
#include "app/pages/chat_group/create_chat_group_page.h"
#include "app/services/auth/session_startup.h"
#include "app/services/chat_group/chat_group_creation_draft_store.h"
#include "app/services/im/im_connection_controller.h"
#include "app/services/media/image_picker.h"
#include "app/session/secure_session_persistence.h"
#include "app/session/session_store.h"
#include "framework/async/spawn.h"
#include "framework/async/virtual_clock.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/time/iso_date_time.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/label_page.h"
#include "tests/support/event_drain.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Its build() returns idle and does nothing else, so the page runs with a fixed connection state.
// openPage() installs it in place of the usual controller.
class IdleImConnection : public ImConnectionController
{
public:
    ImConnectionState build() override { return ImConnectionState::idle; }
};

// Answers the next pick with `next` (nothing: cancelled).
class OnePickImagePicker final : public ImagePicker
{
public:
    // It is not cleared after a pick, so a second pick without a new value returns the same
    // picture again.
    std::optional<PickedImage> next;
    // A request is appended before the result is returned, so a test can check the size and
    // quality asked for even when the pick comes back empty.
    QList<ImagePickRequest> requests;

    QCoro::Task<std::optional<PickedImage>> pickImage(ImagePickRequest request) override
    {
        requests.append(request);
        co_return next;
    }
    // Returns an empty list and records nothing, so code that asked for several pictures would
    // leave `requests` empty.
    QCoro::Task<QList<PickedImage>> pickImages(ImagePickRequest, int) override { co_return {}; }
};

// The avatar address is derived from the id, so friend 100 gets a picture ending in 100.png. A
// later test compares that ending with what the list row holds.
json friendJson(qint64 id, const std::string &nickname, const std::string &sortKey)
{
    return {{"friend_user_id", id},
            {"nickname", nickname},
            {"nickname_sort_key", sortKey},
            {"im_user_id", "im_" + std::to_string(id)},
            {"avatar_url", "http://127.0.0.1:9/img/" + std::to_string(id) + ".png"}};
}

// The status and the capability change together. Id 42 has to agree with the user id in the
// session tokens, the owner in stored drafts and the draft key, or the page would be looking at
// someone else's data.
OVUser creator(bool mayCreate)
{
    OVUser::Fields fields;
    fields.id = QStringLiteral("42");
    fields.status = mayCreate ? QStringLiteral("normal") : QStringLiteral("suspended");
    fields.nickname = QStringLiteral("阿青");
    OVUserCapabilities::Fields capabilities;
    capabilities.canCreateChatGroup = mayCreate;
    fields.capabilities = OVUserCapabilities(capabilities);
    return OVUser(fields);
}

// Both parameters are taken by value because the coroutine may outlive the caller's temporaries.
// With the router gone it finishes without navigating.
QCoro::Task<> open(QPointer<Router> router, QString location)
{
    if (router)
        co_await router->push(location);
}

// A test sets `policy`, `friendPages` and `seed` first, then calls openPage(). The replies read
// those fields when a request arrives, so changes made after the page has loaded affect later
// requests alone.
class CreateChatGroupPageTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        applyAppTheme();
        server.on("GET", QStringLiteral("/api/v1/me/chat-groups"), [this](const RecordedRequest &) {
            return FakeReply::envelope({{"items", json::array()},
                                        {"has_more", false},
                                        {"next_cursor", nullptr},
                                        {"creation_policy", policy}});
        });
        server.on("GET", QStringLiteral("/api/v1/friends"), [this](const RecordedRequest &r) {
            // The cursor is simply the page number as text, and a request without one means page
            // 0.
            const QString cursor = r.query.queryItemValue(QStringLiteral("cursor"));
            const int page = cursor.isEmpty() ? 0 : cursor.toInt();
            json items = json::array();
            for (int i = 0; i < 30; ++i) {
                // Ids run on from page to page: page 1 starts at 100 + 1 * 30 = 130. The sort
                // letter wraps after 26 rows, so row 5 gets "fx" while row 26 gets "ax" again,
                // giving several friends under one letter.
                const qint64 id = 100 + page * 30 + i;
                items.push_back(friendJson(id, "友" + std::to_string(id),
                                           std::string(1, char('a' + i % 26)) + "x"));
            }
            // The signed-in user is slipped in among the friends, making page 0 31 items long, so
            // that a test can check the page filters the owner out.
            if (page == 0)
                items.push_back(friendJson(42, "自己", "z"));
            // With friendPages at 3, pages 0 and 1 hand out the cursors "1" and "2", and page 2
            // ends the list with a null cursor.
            const bool more = page + 1 < friendPages;
            return FakeReply::envelope(
                {{"items", items},
                 {"has_more", more},
                 {"next_cursor", more ? json(std::to_string(page + 1)) : json()}});
        });
    }

    // Builds the container, then the stored state, then the window, and returns once the page
    // shows either its refusal or its friend list with a hint. The order matters, because the page
    // reads the account and the draft from what was stored before it.
    void openPage(bool mayCreate = true)
    {
        const AuthTokenSnapshot initial{QStringLiteral("a1"), QStringLiteral("r1"),
                                        QStringLiteral("entry_home"), QStringLiteral("42")};
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            platformLogProvider.overrideWithValue(engine.host().log()),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
            apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
            sessionPersistenceProvider.overrideWithValue(persistence),
            initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(initial)),
            imConnectionStateProvider.overrideWith(
                [] { return std::make_shared<IdleImConnection>(); }),
            imagePickerProvider.overrideWithValue(std::static_pointer_cast<ImagePicker>(picker)),
        });
        // The preferences are opened before `seed` runs, since a seeded draft is written through
        // this same provider.
        runTask(container->read(preferencesProvider).open());
        if (seed)
            seed(*this);
        // The account is cached before the route builds the page, so its right to create groups is
        // known from the start.
        runTask(container->read(ovUserManagerProvider)->cacheLoginUser(creator(mayCreate)));
        // The route builder keeps this reference, so the container must outlive the window.
        ProviderContainer &c = *container;
        RouterConfig config;
        config.initialLocation = QStringLiteral("/home");
        config.routes = {
            Route{.path = QStringLiteral("/home"), .builder = labelPage},
            Route{.path = QStringLiteral("/messages"), .builder = labelPage},
            Route{.path = QStringLiteral("/chat-groups/create"),
                  .builder = [&c](const RouteState &) { return new CreateChatGroupPage(c); }},
        };
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *scope = new ProviderScope(c);
        layout->addWidget(scope);
        // The scope owns the router, so closing the window deletes it and the QPointer member
        // turns null.
        router = new Router(std::move(config), scope);
        auto *view = new RouterView(router);
        // Puts the overlay's timers on the virtual clock. No test here advances it, so a toast
        // does not time out while a test is still polling for it.
        setOverlayClock(view->overlay(), clock.get());
        scope->setChild(view);
        window->resize(420, 760);
        window->show();
        drainEvents();
        // The push is started without awaiting it; the waits below look for the page itself.
        spawn(open(router, QStringLiteral("/chat-groups/create")), QStringLiteral("test.open"));
        ASSERT_TRUE(waitUntil([this] { return page() && page()->isVisible(); }));
        // The outcome is not asserted here, because which of the two states is right depends on
        // the test.
        waitUntil([this] {
            return !page()->blockingText().isEmpty() ||
                   (page()->friendList()->isVisible() && !page()->policyHint().isEmpty());
        });
    }
    // The widgets go first, while the container and server they use still exist, and the drain
    // then handles deletions they posted. Calling it twice is allowed for: resetting an empty
    // window does nothing.
    void TearDown() override
    {
        window.reset();
        drainEvents();
    }

    // Null until the create route has been opened. The window itself must already exist.
    CreateChatGroupPage *page() const { return window->findChild<CreateChatGroupPage *>(); }
    // Looks up the presenter from the topmost page, and a missing link on the way gives an empty
    // string. Tests can therefore poll for a non-empty text.
    QString toast() const
    {
        NavigatorStack *stack = router ? router->rootNavigator() : nullptr;
        QWidget *top = stack ? stack->topPage() : nullptr;
        OrvatToastPresenter *presenter = top ? OrvatToastPresenter::of(top) : nullptr;
        OrvatToastMessage *current = presenter ? presenter->currentToast() : nullptr;
        return current ? current->message() : QString();
    }
    // Needs the container, so it is called from `seed`. The draft is stored under user 42's key,
    // matching the owner id that draftWith() writes.
    void storeDraft(const json &draft)
    {
        Preferences preferences = container->read(preferencesProvider);
        runTask(preferences.setString(SharedPreferencesChatGroupCreationDraftPersistence::key(42),
                                      QString::fromUtf8(toJsonBytes(draft))));
    }
    // Picks consecutive ids from 100, so draftWith(99) covers 100 to 198. The update time is the
    // virtual clock's present, which makes the draft brand new to the page.
    json draftWith(int invitees)
    {
        json ids = json::array();
        for (int i = 0; i < invitees; ++i)
            ids.push_back(100 + i);
        return {{"owner_user_id", 42},
                {"selected_user_ids", ids},
                {"updated_at", IsoDateTime::formatUtc(clock->nowUtc()).toStdString()}};
    }
    // Searches the rows loaded so far, reading the user id from Qt::UserRole + 1. An invalid index
    // means the friend is either filtered out or on a page not yet fetched.
    QModelIndex rowOf(qint64 userId) const
    {
        const QAbstractItemModel *model = page()->friendList()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data(Qt::UserRole + 1).toLongLong() == userId)
                return index;
        }
        return {};
    }
    // Calls the page's toggle directly instead of clicking, so the friend needs no visible or even
    // loaded row.
    void tapFriend(qint64 userId)
    {
        page()->toggleFriend(userId);
        drainEvents();
    }

    // Declaration order is construction order: the engine and clock come first because the server
    // and the persistence below are built from them.
    TestEngine engine;
    // The clock starts in microseconds, hence the factor 1000. The date has no zone, so it is
    // 15:30 local time wherever the test runs.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>(
        QDateTime(QDate(2026, 12, 16), QTime(15, 30)).toMSecsSinceEpoch() * 1000);
    FakeRestServer server{clock};
    std::shared_ptr<SecureSessionPersistence> persistence = makeSecureSessionPersistence(
        SecureStore(engine.messenger()), server.baseUrl(), engine.logger());
    std::shared_ptr<OnePickImagePicker> picker = std::make_shared<OnePickImagePicker>();
    // An empty object gives no limits, and the page then falls back to the client's own policy.
    json policy = json::object();
    int friendPages = 1;
    // Runs once in openPage(), with the preferences open and no window built yet.
    std::function<void(CreateChatGroupPageTest &)> seed;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<QWidget> window;
    QPointer<Router> router;
};

} // namespace

// One friend is counted but is below the minimum of two, so the button stays disabled and the
// avatar section hidden. The second pick changes both.
TEST_F(CreateChatGroupPageTest, TheSelectionDrivesTheButtonAndTheAvatarSection)
{
    openPage();
    CreateChatGroupPage *p = page();
    EXPECT_EQ(p->policyHint(),
              QStringLiteral(
                  "选择 2～99 位好友创建腾讯 Public 群，回调确认后进入 · 当前使用客户端默认策略"));
    EXPECT_FALSE(rowOf(42).isValid()) << "the owner is never listed";
    ASSERT_TRUE(rowOf(100).isValid());

    tapFriend(100);
    ASSERT_TRUE(
        waitUntil([&] { return p->completeButton()->text() == QStringLiteral("完成(1)"); }));
    EXPECT_FALSE(p->completeButton()->isEnabled());
    EXPECT_FALSE(p->avatarSection()->isVisible());
    EXPECT_EQ(rowOf(100).data(Qt::CheckStateRole).toInt(), Qt::Checked);

    tapFriend(101);
    ASSERT_TRUE(
        waitUntil([&] { return p->completeButton()->text() == QStringLiteral("完成(2)"); }));
    EXPECT_TRUE(p->completeButton()->isEnabled());
    EXPECT_TRUE(p->avatarSection()->isVisible());
    EXPECT_EQ(p->avatarButton()->accessibleName(), QStringLiteral("设置群头像"));
    saveSnapshots(*window, QStringLiteral("create_chat_group_page"));
}

// Draft friends are 100 and 101, and a group id is already recorded. Tapping 105, a new choice,
// must produce the explanation instead of a changed selection.
TEST_F(CreateChatGroupPageTest, ADraftWithACreatedGroupContinuesAndLocksTheChoices)
{
    seed = [](CreateChatGroupPageTest &t) {
        json draft = t.draftWith(2);
        draft["created_group_id"] = 77;
        t.storeDraft(draft);
    };
    openPage();
    ASSERT_TRUE(
        waitUntil([&] { return page()->completeButton()->text() == QStringLiteral("继续进入"); }));
    EXPECT_TRUE(page()->completeButton()->isEnabled());
    tapFriend(105);
    ASSERT_TRUE(waitUntil([&] { return !toast().isEmpty(); }));
    EXPECT_EQ(toast(), QStringLiteral("上次建群尚未完成，请点击“继续进入”处理后再选择成员"));
}

TEST_F(CreateChatGroupPageTest, TheHundredthPickIsRefusedWithTheLimit)
{
    // Four pages serve ids 100 to 219, enough to cover the 99 friends in the draft.
    friendPages = 4;
    seed = [](CreateChatGroupPageTest &t) { t.storeDraft(t.draftWith(99)); };
    openPage();
    ASSERT_TRUE(
        waitUntil([&] { return page()->completeButton()->text() == QStringLiteral("完成(99)"); }));
    // 250 is not among the drafted ids 100 to 198, so this is an attempt to add and not a removal.
    tapFriend(250);
    ASSERT_TRUE(waitUntil([&] { return !toast().isEmpty(); }));
    EXPECT_EQ(toast(), QStringLiteral("最多可邀请 99 位对象"));
}

TEST_F(CreateChatGroupPageTest, WhoMayNotCreateSeesWhy)
{
    struct Case
    {
        const char *what;
        bool mayCreate;
        json policy;
        QString text;
    };
    // Two separate sources can refuse: the cached account in the first case, and the policy sent
    // with the group list in the second, where the account itself is allowed.
    const Case cases[] = {
        {"the account may not", false, json::object(), QStringLiteral("当前账号暂时无法发起群聊")},
        {"the service says no", true,
         json{{"min_member_count", 3}, {"max_member_count", 100}, {"can_create", false}},
         QStringLiteral("当前账号没有发起群聊权限")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        policy = c.policy;
        openPage(c.mayCreate);
        ASSERT_TRUE(waitUntil([&] { return page()->blockingText() == c.text; }))
            << page()->blockingText().toStdString();
        EXPECT_FALSE(page()->completeButton()->isVisible());
        // Closes this case's window before the next openPage() replaces the container that its
        // page refers to.
        TearDown();
    }
}

TEST_F(CreateChatGroupPageTest, TheNextPageLoadsWithin320PixelsOfTheEnd)
{
    friendPages = 3;
    openPage();
    QScrollBar *bar = page()->friendList()->verticalScrollBar();
    // With more than 400 pixels to scroll, the top of the list lies outside the 320 pixel zone, so
    // opening the page has not itself triggered the next load.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 400; })) << bar->maximum();
    const int before = server.count("GET", QStringLiteral("/api/v1/friends"));
    // For a maximum of 1000 this scrolls to 679, leaving 321 pixels and no request. The later step
    // to 680 leaves exactly 320, which is inside the limit and fetches one page.
    bar->setValue(bar->maximum() - 321);
    drainEvents();
    EXPECT_EQ(server.count("GET", QStringLiteral("/api/v1/friends")), before);
    bar->setValue(bar->maximum() - 320);
    ASSERT_TRUE(waitUntil(
        [&] { return server.count("GET", QStringLiteral("/api/v1/friends")) == before + 1; }));
}

TEST_F(CreateChatGroupPageTest, AGifIsRefusedBeforeAnyUpload)
{
    seed = [](CreateChatGroupPageTest &t) { t.storeDraft(t.draftWith(2)); };
    openPage();
    ASSERT_TRUE(waitUntil([&] { return page()->avatarSection()->isVisible(); }));
    // The delivered bytes, name and type all claim JPEG while the picked name and type say GIF.
    // The refusal therefore has to come from what the user picked, not from the converted result.
    PickedImage gif;
    gif.bytes = QByteArray("jpegbytes");
    gif.name = QStringLiteral("cat.jpg");
    gif.mimeType = QStringLiteral("image/jpeg");
    gif.pickedName = QStringLiteral("cat.gif");
    gif.pickedMimeType = QStringLiteral("image/gif");
    picker->next = gif;
    page()->pickAvatar();
    ASSERT_TRUE(waitUntil([&] { return !toast().isEmpty(); }));
    EXPECT_EQ(toast(), QStringLiteral("群头像仅支持 JPG、PNG 或 WebP"));
    EXPECT_EQ(server.count("POST", QStringLiteral("/api/v1/media/images")), 0);
    ASSERT_EQ(picker->requests.size(), 1);
    EXPECT_EQ(picker->requests.first().maxSize.width(), 1280);
    EXPECT_GT(picker->requests.first().maxSize.height(), 100000) << "only the width is bounded";
    EXPECT_EQ(picker->requests.first().quality, 88);
}

TEST_F(CreateChatGroupPageTest, TheUploadedPictureFillsTheTileAndFriendsShowTheirOwn)
{
    seed = [](CreateChatGroupPageTest &t) { t.storeDraft(t.draftWith(2)); };
    // Queued ahead of time so that the upload started by pickAvatar() finds its reply.
    server.enqueue(
        "POST", "/api/v1/media/images",
        FakeReply::envelope({{"asset_id", "as_9"}, {"url", "http://127.0.0.1:9/img/g.png"}}));
    openPage();
    ASSERT_TRUE(waitUntil([&] { return page()->avatarSection()->isVisible(); }));
    EXPECT_EQ(rowOf(100).data(FriendPickListView::AvatarUrlRole).toString(),
              QStringLiteral("http://127.0.0.1:9/img/100.png"));

    PickedImage png;
    png.bytes = QByteArray("pngbytes");
    png.name = QStringLiteral("face.png");
    png.mimeType = QStringLiteral("image/png");
    png.pickedName = png.name;
    png.pickedMimeType = png.mimeType;
    picker->next = png;
    page()->pickAvatar();
    // Looked up before any waiting, so the image widget has to exist ahead of the upload's reply.
    // It becomes visible once the picture's address is set.
    auto *image =
        page()->findChild<OrvatNetworkImage *>(QStringLiteral("create_chat_group_avatar_image"));
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(waitUntil([&] { return image->isVisible(); }));
    EXPECT_EQ(image->address(), QStringLiteral("http://127.0.0.1:9/img/g.png"));
    EXPECT_EQ(page()->avatarButton()->accessibleName(), QStringLiteral("更换群头像"));
    EXPECT_TRUE(page()->avatarButton()->text().isEmpty()) << "no glyph over the picture";
}
