/*
 * Puts the help and feedback page in a real window over a fake server, a virtual clock and
 * scripted image picks, so a test can drive it as a user would. The constructor has the legal
 * release accepted and the upload reply registered first, then fills the provider container, and
 * last mounts scope, router and view on it. A test calls open() for a page, acts on it, and moves
 * the shared clock with finishTransitions() or outlastToast(), because the overlay runs on that
 * clock. The destructor takes the window down while the container is still there.
 */
#include "help_feedback_screen.h"

#include "app/api/client/network_client_provider.h"
#include "app/api/feedback/feedback_purpose_proof.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/components/diagnostics/help_feedback_opener.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/auth/login_page.h"
#include "app/pages/mine/help_feedback_page.h"
#include "app/pages/mine/help_feedback_plain_page.h"
#include "app/services/auth/session_startup.h"
#include "app/services/legal/legal_runtime_provider.h"
#include "app/session/session_store.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/label_page.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace orvat::test {

using nlohmann::json;

// Goes through pickImages() with a limit of 1, so a single pick logs its limit, waits and fails in
// the same way. An empty answer becomes no image, which is how a cancel looks to the caller.
QCoro::Task<std::optional<PickedImage>> ScriptedImagePicker::pickImage(ImagePickRequest request)
{
    const QList<PickedImage> images = co_await pickImages(request, 1);
    if (images.isEmpty())
        co_return std::nullopt;
    co_return images.first();
}

QCoro::Task<QList<PickedImage>> ScriptedImagePicker::pickImages(ImagePickRequest, int limit)
{
    // Logged before the wait and the failure, so a held or failed pick still shows up in limits.
    limits.append(limit);
    // release() leaves hold set, so a later pick waits again, and a release() sent before the pick
    // gets here wakes nobody.
    if (hold)
        co_await qCoro(this, &ScriptedImagePicker::released);
    // Failures come before answers and leave the queue alone: with failuresToCome at 1 and one
    // answer queued, the first pick throws and the second gets the answer.
    if (failuresToCome > 0) {
        --failuresToCome;
        throw ImagePickException(QStringLiteral("unreadable"));
    }
    co_return answers.isEmpty() ? QList<PickedImage>() : answers.dequeue();
}

PickedImage ScriptedImagePicker::png(const QString &name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x3A, 0x7D, 0x5C));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes, name, QStringLiteral("image/png")};
}

namespace {

QString assetIdOf(int n)
{
    // Pads to 32 hex digits: 1 gives 31 zeros and a 1, and 26 ends in 1a.
    return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0'));
}

} // namespace

HelpFeedbackScreen::HelpFeedbackScreen()
    : HelpFeedbackScreen(Options{})
{}

// The initialisers use engine, server and clock, which the class must go on declaring before
// persistence and legal.
HelpFeedbackScreen::HelpFeedbackScreen(Options options)
    : persistence(makeSecureSessionPersistence(SecureStore(engine.messenger()), server.baseUrl(),
                                               engine.logger()))
    , legal(LegalRuntime::create(Preferences(engine.messenger()), clock, readApplicationAsset,
                                 engine.logger()))
{
    applyAppTheme();
    runTask(legal->load());
    runTask(legal->accept());
    server.on("POST", QStringLiteral("/api/v1/media/images"), [this](const RecordedRequest &) {
        // Counted before the reply is made, so the first upload is number 1 and its url and
        // asset_id carry the same id.
        ++uploads;
        return FakeReply::envelope(
            json{{"url",
                  (server.origin() + QStringLiteral("/media/") + assetIdOf(uploads)).toStdString()},
                 {"asset_id", assetIdOf(uploads).toStdString()}});
    });

    std::optional<AuthTokenSnapshot> initial;
    if (options.signedIn)
        initial = AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                                    QStringLiteral("entry_home"), QStringLiteral("42")};
    const std::shared_ptr<ImagePicker> scripted = picker;
    const std::shared_ptr<LegalRuntime> runtime = legal;
    std::vector<Override> overrides{
        engineMessengerProvider.overrideWithValue(engine.messenger()),
        platformLogProvider.overrideWithValue(engine.host().log()),
        clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
        apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
        sessionPersistenceProvider.overrideWithValue(persistence),
        initialAuthTokensProvider.overrideWithValue(initial),
        legalRuntimeProvider.overrideWithValue(legal),
        imagePickerProvider.overrideWithValue(scripted),
        // As the module root joins them.
        helpFeedbackOpenerProvider.overrideWith(helpFeedbackPageOpener),
        purposeProofSourceProvider.overrideWithValue(
            PurposeProofSource([runtime](const QString &purpose, const QString &eventId) {
                return runtime->purposeProof(purpose, true, eventId);
            })),
    };
    for (Override &o : options.overrides)
        overrides.push_back(std::move(o));
    m_container = std::make_unique<ProviderContainer>(std::move(overrides));
    runTask(m_container->read(preferencesProvider).open());

    ProviderContainer &c = *m_container;
    RouterConfig config;
    config.initialLocation = QStringLiteral("/home");
    config.routes = {
        Route{.path = QStringLiteral("/home"), .builder = labelPage},
        Route{.path = QStringLiteral("/mine/reports"), .builder = labelPage},
        Route{.path = QStringLiteral("/login"),
              .builder = [&c](const RouteState &) { return new LoginPage(c); }},
        Route{.path = QStringLiteral("/mine/help"),
              .builder = [&c](const RouteState &) { return new HelpFeedbackPage(c); }},
        Route{.path = QStringLiteral("/group-chat/feedback"),
              .builder = [&c](const RouteState &) { return new HelpFeedbackPage(c); }},
    };
    m_window = std::make_unique<QWidget>();
    m_window->setObjectName(QStringLiteral("help_feedback_screen"));
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout gives the scope to the window and the router is the scope's child, so deleting
    // the window deletes them and clears the m_router pointer.
    auto *scope = new ProviderScope(c);
    layout->addWidget(scope);
    m_router = new Router(std::move(config), scope);
    auto *view = new RouterView(m_router);
    // Ties the overlay to the virtual clock, so a toast's time runs out when a test advances it.
    setOverlayClock(view->overlay(), clock.get());
    scope->setChild(view);
    m_window->resize(options.size);
    m_window->show();
    settle();
}

HelpFeedbackScreen::~HelpFeedbackScreen()
{
    // Pages hold a reference to the container, so they go first, and events they leave behind run
    // while the clock, server and container still exist.
    m_window.reset();
    drainEvents();
}

HelpFeedbackPage *HelpFeedbackScreen::open(const QString &location)
{
    // A page of its own every time: the router keeps the page of a location
    // it is already at.
    if (m_router->location() == location) {
        m_router->go(QStringLiteral("/home"));
        settle();
    }
    m_router->go(location);
    settle();
    // Null when the location shows some other page, such as /login; then there are no diagnostics
    // to wait for.
    auto *page = qobject_cast<HelpFeedbackPage *>(topRoutePage());
    if (page)
        waitUntil([page] { return page->diagnostics().has_value(); });
    return page;
}

HelpFeedbackPage *HelpFeedbackScreen::shownPage() const
{
    const auto all = m_window->findChildren<HelpFeedbackPage *>();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if ((*it)->isVisibleTo(m_window.get()))
            return *it;
    }
    return nullptr;
}

QWidget *HelpFeedbackScreen::topRoutePage() const
{
    NavigatorStack *stack = m_router ? m_router->rootNavigator() : nullptr;
    return stack ? stack->topPage() : nullptr;
}

QString HelpFeedbackScreen::toast() const
{
    QWidget *anchor = topRoutePage();
    OrvatToastPresenter *presenter = anchor ? OrvatToastPresenter::of(anchor) : nullptr;
    OrvatToastMessage *current = presenter ? presenter->currentToast() : nullptr;
    return current ? current->message() : QString();
}

bool HelpFeedbackScreen::waitUntil(const std::function<bool()> &done)
{
    // The qualified name is needed to reach the free function, since this member hides it.
    return orvat::test::waitUntil(done, std::chrono::seconds(5));
}

void HelpFeedbackScreen::settle()
{
    drainEvents();
}

void HelpFeedbackScreen::finishTransitions()
{
    clock->advance(std::chrono::milliseconds(400));
    // Ordinary event processing can leave deferred deletes pending, so they are delivered here
    // explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    drainEvents();
}

void HelpFeedbackScreen::outlastToast()
{
    clock->advance(std::chrono::seconds(4));
    // Adds the 400 ms for the closing transition, 4.4 s in all.
    finishTransitions();
}

void HelpFeedbackScreen::endSession()
{
    m_container->read(sessionStoreProvider.notifier()).clear();
    settle();
}

void clickSubmit(HelpFeedbackPage *page)
{
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
}

} // namespace orvat::test
