/*
 * Puts a real router into a shown window, with the real chat and private settings pages on two of
 * its routes, and drives them by taps and a virtual clock. open() comes first, because the window,
 * router and view are null until it has run and the lookups read through them. It pushes a
 * location over the Messages page and keeps the push's result for later. The route builders record
 * the page they made last, and toast() starts from those records to find the overlay. After a
 * timed step use advance(), which also clears away widgets waiting for deletion.
 */
#pragma once

#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/pages/conversation/conversation_page.h"
#include "app/pages/conversation_settings/c2c_chat_settings_page.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/viewmodels/friend/chat_settings_world.h"
#include "tests/support/task_probe.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace orvat::test {

// A window with a router over the chat settings world: the chat, the private
// chat's settings, and plain stand-ins for the profile, the group settings
// and the Messages tab. Pages the router built are counted by route.
class SettingsScreen
{
public:
    // Declared first and so destroyed last: the window's pages work on this world's container and
    // must be gone before it.
    ChatSettingsWorld world;
    std::unique_ptr<QWidget> window;
    // Created in open() and not deleted here; the window they are built into outlives their use.
    Router *router = nullptr;
    RouterView *view = nullptr;
    // Reading a route that was never built with value() gives 0, so tests can check that a page
    // did not open.
    QHash<QString, int> built;
    // Guarded pointers turn null when the router deletes the page, which toast() relies on when it
    // chooses where to start.
    QPointer<C2cChatSettingsPage> settings;
    QPointer<ConversationPage> chat;

    void open(const QString &first, QSize size = {420, 760})
    {
        RouterConfig config;
        // This page lies under the pushed one, so closing the first page has somewhere to return
        // to.
        config.initialLocation = QStringLiteral("/messages");
        const auto label = [this](const char *text, const char *route) {
            // Both pointers are copied into the builder, which runs after open() has moved on;
            // they must point to string literals. The builders also hold this, so the object may
            // not move after open().
            return [this, text, route](const RouteState &) -> QWidget * {
                ++built[QString::fromLatin1(route)];
                return new QLabel(QString::fromUtf8(text));
            };
        };
        config.routes = {
            Route{.path = QStringLiteral("/messages"), .builder = label("消息", "messages")},
            Route{.path = QStringLiteral("/users/:user_id/profile"),
                  .builder = label("个人主页", "profile")},
            Route{.path = QStringLiteral("/chat-groups/:chat_group_id/settings"),
                  .builder = label("社群设置", "group-settings")},
            Route{.path = QStringLiteral("/conversations/:conversation_kind/:conversation_id"),
                  .builder = [this](const RouteState &state) -> QWidget * {
                      ++built[QStringLiteral("chat")];
                      // The whole URI goes along with the two path parameters, since the group's
                      // id stands in the query.
                      chat = new ConversationPage(
                          world.container(),
                          ConversationPageArgs::fromRoute(
                              state.pathParameter(QStringLiteral("conversation_kind"))
                                  .value_or(QString()),
                              state.pathParameter(QStringLiteral("conversation_id"))
                                  .value_or(QString()),
                              state.uri));
                      return chat.data();
                  }},
            Route{
                .path = QStringLiteral("/c2c-conversations/:conversation_id/settings"),
                .builder = [this](const RouteState &state) -> QWidget * {
                    ++built[QStringLiteral("c2c-settings")];
                    // Kept with its query, so a test can compare the id and title that were sent
                    // as well as the path.
                    lastSettingsLocation = state.uri;
                    C2cChatSettingsArgs args;
                    args.conversationId =
                        state.pathParameter(QStringLiteral("conversation_id")).value_or(QString());
                    // A missing or non-numeric id becomes 0 here.
                    args.friendUserId = state.queryParameter(QStringLiteral("friend_user_id"))
                                            .value_or(QString())
                                            .toLongLong();
                    args.title = state.queryParameter(QStringLiteral("title")).value_or(QString());
                    args.avatarUrl =
                        state.queryParameter(QStringLiteral("avatar_url")).value_or(QString());
                    settings = new C2cChatSettingsPage(world.container(), args);
                    return settings.data();
                }},
        };
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The router's view sits inside the scope, so pages built by the router have the world's
        // container above them.
        auto *scope = new ProviderScope(world.container());
        layout->addWidget(scope);
        router = new Router(std::move(config), window.get());
        view = new RouterView(router);
        scope->setChild(view);
        // Toasts and dialogs then run on the world's clock and move when advance() is called, not
        // with real time.
        setOverlayClock(view->overlay(), world.clock.get());
        window->resize(size);
        window->show();
        drainEvents();
        // The push completes when the pushed page is popped, so its probe has to outlive this
        // call.
        pushing = std::make_unique<TaskProbe<std::any>>(router->push(first));
        waitUntil([&] {
            drainEvents();
            // The query is cut off first: "/conversations/group/7?a=1" is awaited as
            // "/conversations/group/7". The outcome of the wait is not returned, so callers check
            // that their page is there.
            return router->location().startsWith(first.section(QLatin1Char('?'), 0, 0));
        });
    }

    // What the first push resolved with, once it did.
    std::unique_ptr<TaskProbe<std::any>> pushing;
    QString lastSettingsLocation;

    // Starts from the settings page if it is alive, otherwise from the chat, otherwise from the
    // view. The text is empty when no toast is showing.
    QString toast() const
    {
        // The presenter of the pages' overlay, found from a page inside it.
        QWidget *from = settings ? static_cast<QWidget *>(settings.data())
                        : chat   ? static_cast<QWidget *>(chat.data())
                                 : static_cast<QWidget *>(view);
        OrvatToastPresenter *presenter = OrvatToastPresenter::of(from);
        OrvatToastMessage *shown = presenter ? presenter->currentToast() : nullptr;
        return shown ? shown->message() : QString();
    }
    // Finds a closed dialog too until it has been deleted, so call advance() between closing one
    // and looking for the next.
    OrvatAlertDialog *dialog() const { return window->findChild<OrvatAlertDialog *>(); }
    QPushButton *dialogButton(const QString &text) const
    {
        OrvatAlertDialog *shown = dialog();
        if (!shown)
            return nullptr;
        for (QPushButton *button : shown->findChildren<QPushButton *>()) {
            if (button->text() == text)
                return button;
        }
        // Null covers both no dialog and no button with that text.
        return nullptr;
    }
    template <typename W> W *find(const QString &name) const
    {
        return window->findChild<W *>(name);
    }
    // The settings row (or any button) whose text is `title`.
    QAbstractButton *row(const QString &title) const
    {
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            // Pages beneath the top one can hold a button with the same text; the visibility check
            // passes over hidden ones.
            if (button->text() == title && button->isVisible())
                return button;
        }
        return nullptr;
    }
    static void tap(QWidget *widget)
    {
        // The widget is used unchecked, so a null from find(), row() or dialogButton() must be
        // caught before the tap.
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    // Moves the virtual clock, then lets the window catch up as the app's event
    // loop would: a closed dialog or sheet goes, so the next one found is the
    // one on screen rather than the closed one awaiting deletion.
    void advance(std::chrono::milliseconds by)
    {
        world.advance(by);
        // Qt holds deferred deletions back until control returns to an event loop, which a test
        // body does not do by itself. A null receiver means they are sent for all objects.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        drainEvents();
    }
};

} // namespace orvat::test
