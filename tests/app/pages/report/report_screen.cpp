/*
 * Opens the report page in a real window with a router, over a scripted server, a virtual clock
 * and a fake image picker. The constructor accepts the legal terms, scripts the upload and report
 * replies, overrides the providers and shows a label page as the starting route. open() then
 * starts the report page as a background task whose outcome lands in result once that task ends.
 * Tests follow progress through the recorded requests and the current toast, and move animations
 * along with finishTransitions().
 */
#include "report_screen.h"

#include "app/api/client/network_client_provider.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/auth/session_startup.h"
#include "app/services/legal/legal_runtime_provider.h"
#include "app/session/session_store.h"
#include "framework/async/spawn.h"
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
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace orvat::test {

using nlohmann::json;

namespace {

const QString kReports = QStringLiteral("/api/v1/reports");
const QString kUploads = QStringLiteral("/api/v1/media/images");

// The slot is written only when the page's task completes, so an empty optional means the report
// is still open, while false means it ended without being submitted. The slot is a raw pointer and
// has to outlive the task.
QCoro::Task<> keepResult(QWidget *context, ReportTarget target, std::optional<bool> *slot)
{
    const bool submitted = co_await ReportTargetPage::open(context, std::move(target));
    *slot = submitted;
}

} // namespace

QCoro::Task<std::optional<PickedImage>> FakeImagePicker::pickImage(ImagePickRequest)
{
    co_return std::nullopt;
}

QCoro::Task<QList<PickedImage>> FakeImagePicker::pickImages(ImagePickRequest request, int limit)
{
    // Recorded before any hold, so a test can inspect the request while the pick is still pending.
    asks.append({request, limit});
    // Only a release emitted after this wait begins will resume it; an earlier one is lost. The
    // failure switch is read afterwards, so a test can still set it during the hold.
    if (hold)
        co_await qCoro(this, &FakeImagePicker::released);
    if (fail)
        throw ImagePickException(QStringLiteral("unreadable"));
    co_return answers.isEmpty() ? QList<PickedImage>() : answers.dequeue();
}

PickedImage FakeImagePicker::file(const QString &name, const QString &declaredType,
                                  QByteArray bytes)
{
    if (bytes.isEmpty()) {
        QImage image(QSize(60, 40), QImage::Format_RGB32);
        image.fill(QColor(0x3A, 0x7D, 0x5C));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // The raw declared type is kept next to the normalised one: " IMAGE/PNG " becomes image/png,
    // while image/heic falls back to image/jpeg. The bytes are not converted, so a generated image
    // stays PNG whatever the type says.
    const QString type = declaredType.trimmed().toLower();
    const bool taken = type == QLatin1String("image/jpeg") || type == QLatin1String("image/png") ||
                       type == QLatin1String("image/webp");
    return {bytes, name, taken ? type : QStringLiteral("image/jpeg"), name, declaredType};
}

ReportScreen::ReportScreen(std::vector<Override> extra)
    : persistence(makeSecureSessionPersistence(SecureStore(engine.messenger()), server.baseUrl(),
                                               engine.logger()))
    , legal(LegalRuntime::create(Preferences(engine.messenger()), clock, readApplicationAsset,
                                 engine.logger()))
{
    applyAppTheme();
    // Loading and accepting both finish before the container is built, so whatever it creates
    // starts with the terms accepted.
    runTask(legal->load());
    runTask(legal->accept());
    // The url is the same for each upload; only the asset id, numbered from the recorded upload
    // count, tells them apart.
    server.on("POST", kUploads, [this](const RecordedRequest &) {
        const std::string id = "asset-" + std::to_string(server.count("POST", kUploads));
        return FakeReply::envelope(
            json{{"url", (server.origin() + QStringLiteral("/media/x")).toStdString()},
                 {"asset_id", id}});
    });
    server.on("POST", kReports, FakeReply::envelope(json{{"id", 1}, {"status", "submitted"}}));

    // The container shares this picker with the test, which can queue answers or set hold and fail
    // after construction.
    const std::shared_ptr<ImagePicker> fake = picker;
    std::vector<Override> overrides{
        engineMessengerProvider.overrideWithValue(engine.messenger()),
        platformLogProvider.overrideWithValue(engine.host().log()),
        clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
        apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
        sessionPersistenceProvider.overrideWithValue(persistence),
        initialAuthTokensProvider.overrideWithValue(
            AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                              QStringLiteral("entry_home"), QStringLiteral("42")}),
        legalRuntimeProvider.overrideWithValue(legal),
        imagePickerProvider.overrideWithValue(fake),
    };
    for (Override &o : extra)
        overrides.push_back(std::move(o));
    m_container = std::make_unique<ProviderContainer>(std::move(overrides));

    RouterConfig config;
    config.initialLocation = QStringLiteral("/chat");
    config.routes = {
        Route{.path = QStringLiteral("/chat"), .builder = labelPage},
        Route{.path = QStringLiteral("/mine/reports"), .builder = labelPage},
    };
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scope = new ProviderScope(*m_container);
    // Adding the scope to the layout makes the window its owner, so resetting the window deletes
    // the widget tree.
    layout->addWidget(scope);
    m_router = new Router(std::move(config), scope);
    auto *view = new RouterView(m_router);
    // Overlays run on the virtual clock too, so their timing moves when a test advances it.
    setOverlayClock(view->overlay(), clock.get());
    scope->setChild(view);
    m_window->resize(390, 760);
    m_window->show();
    settle();
}

ReportScreen::~ReportScreen()
{
    // The window goes first, while the container, server and clock that its pages may use still
    // exist. Draining then runs what the teardown posted before those members are destroyed.
    m_window.reset();
    drainEvents();
}

QWidget *ReportScreen::routePage() const
{
    NavigatorStack *stack = m_router ? m_router->rootNavigator() : nullptr;
    return stack ? stack->topPage() : nullptr;
}

ReportTargetPage *ReportScreen::open(ReportTarget target)
{
    // Clears the outcome of an earlier report, which could otherwise pass for this one's.
    result.reset();
    // Spawned rather than awaited, because the task lasts as long as the page is open. The
    // transition is finished next so that the page can be found and returned.
    spawn(keepResult(routePage(), std::move(target), &result), QStringLiteral("test.report"));
    finishTransitions();
    return reportPage();
}

ReportTargetPage *ReportScreen::reportPage() const
{
    const auto pages = m_window->findChildren<ReportTargetPage *>();
    for (ReportTargetPage *page : pages) {
        // Skips pages that are still in the tree but hidden; null means no report page is showing.
        if (page->isVisibleTo(m_window.get()))
            return page;
    }
    return nullptr;
}

QList<RecordedRequest> ReportScreen::uploads() const
{
    return server.requestsTo("POST", kUploads);
}

QList<RecordedRequest> ReportScreen::reports() const
{
    return server.requestsTo("POST", kReports);
}

QString ReportScreen::toast() const
{
    QWidget *anchor = routePage();
    OrvatToastPresenter *presenter = anchor ? OrvatToastPresenter::of(anchor) : nullptr;
    OrvatToastMessage *current = presenter ? presenter->currentToast() : nullptr;
    // An empty string stands for no page, no presenter or no current toast alike.
    return current ? current->message() : QString();
}

bool ReportScreen::waitUntil(const std::function<bool()> &done)
{
    // The qualified name is needed, since the member of the same name hides the free function
    // here.
    return orvat::test::waitUntil(done, std::chrono::seconds(5));
}

void ReportScreen::settle()
{
    drainEvents();
}

void ReportScreen::finishTransitions()
{
    clock->advance(std::chrono::milliseconds(400));
    // Deferred deletes are sent by name because processing events outside an event loop leaves
    // them pending. They come after the clock advance, so pages dropped at the end of a transition
    // are gone on return.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    drainEvents();
}

ReportTarget postTarget(qint64 id)
{
    return ReportTarget{QStringLiteral("post"), id, std::nullopt, QStringLiteral("举报帖子")};
}

} // namespace orvat::test
