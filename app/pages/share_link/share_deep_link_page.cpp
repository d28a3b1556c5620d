/*
 * Turns a share token into the in-app page it points to. The constructor stacks a loading view and
 * a failure view and queues resolve() for the next event loop turn. resolve() spawns the coroutine
 * run(), which sends a signed-out user to sign-in, or asks the repository for the target and
 * replaces this page with the target's route. m_resolving is set while a run is in progress and
 * keeps a second one from starting. The page can be destroyed during the request, so run() holds
 * it through a QPointer and checks it again after the await.
 */
#include "share_deep_link_page.h"

#include "app/api/share/share_repository.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/errors/format_exception.h"
#include "app/session/session_store.h"
#include "app/stores/share/pending_share_link.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("share.deep_link_page");

// Throws for a type it does not know. run() calls it inside its try block, so such a target ends
// in the failure view like a failed request.
QString targetPath(const ShareTarget &target)
{
    if (target.type == QLatin1String("post"))
        return AppRoutes::postDetailPath(target.id);
    if (target.type == QLatin1String("creator"))
        return AppRoutes::creatorDetailPath(target.id);
    if (target.type == QLatin1String("community"))
        return AppRoutes::communityDetailPath(target.id);
    throw FormatException(QStringLiteral("unsupported share target"));
}

// Does nothing when the page is gone, has no router or is the first one on the stack.
QCoro::Task<> popPage(QPointer<QWidget> page)
{
    Router *router = page ? Router::of(page) : nullptr;
    if (!router || !router->canPop())
        co_return;
    auto popping = router->pop();
    co_await std::move(popping);
}

// The stretch of 1 on top pairs with the stretch of 2 that callers add below their widgets, so the
// content sits above the middle: of 300 spare pixels about 100 go above it and 200 below. Callers
// cast the layout to QVBoxLayout, so its type must not change.
QWidget *centred(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addStretch(1);
    return box;
}

} // namespace

ShareDeepLinkPage::ShareDeepLinkPage(ProviderContainer &container, QString shareToken,
                                     QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_shareToken(std::move(shareToken))
{
    setObjectName(QStringLiteral("share_deep_link_page"));
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // Selecting by object name keeps the background from spreading to the child widgets.
    setStyleSheet(QStringLiteral("#share_deep_link_page { background: %1; }")
                      .arg(OrvatColors::pageBackground.name()));

    m_appBar = new OrvatSecondaryAppBar(QStringLiteral("打开分享内容"), this);
    connect(m_appBar, &OrvatSecondaryAppBar::backRequested, this,
            [this] { spawn(popPage(this), kTag); });

    m_loading = centred(this);
    m_loading->setObjectName(QStringLiteral("share_deep_link_loading"));
    auto *spinner = new OrvatImageSpinner(OrvatColors::brand, 28, m_loading);
    // The spinner has no size of its own.
    spinner->setFixedSize(32, 32);
    spinner->setAccessibleName(QStringLiteral("正在打开分享内容"));
    auto *loadingColumn = static_cast<QVBoxLayout *>(m_loading->layout());
    loadingColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    loadingColumn->addStretch(2);

    m_failure = centred(this);
    m_failure->setObjectName(QStringLiteral("share_deep_link_failure"));
    const OrvatTextStyle style = OrvatTextStyles::bodyMedium.withColor(OrvatColors::secondaryText);
    m_message = new OrvatLabel(QStringLiteral("内容暂不可用"), m_failure);
    m_message->setObjectName(QStringLiteral("share_deep_link_message"));
    m_message->setFont(style.font());
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, style.color);
    m_message->setPalette(palette);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setAccessibleName(m_message->text());
    m_retry = new QPushButton(QStringLiteral("重试"), m_failure);
    m_retry->setObjectName(QStringLiteral("share_deep_link_retry"));
    OrvatTheme::applyButtonVariant(m_retry, OrvatButtonVariant::Filled);
    m_retry->setMinimumWidth(120);
    connect(m_retry, &QPushButton::clicked, this, &ShareDeepLinkPage::resolve);
    auto *failureColumn = static_cast<QVBoxLayout *>(m_failure->layout());
    failureColumn->addWidget(m_message);
    failureColumn->addWidget(m_retry, 0, Qt::AlignHCenter);
    failureColumn->addStretch(2);

    auto *stackHost = new QWidget(this);
    m_stack = new QStackedLayout(stackHost);
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_failure);
    m_stack->setCurrentWidget(m_loading);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_appBar);
    column->addWidget(stackHost, 1);

    // Not while the router is still building this page: it may navigate away.
    QTimer::singleShot(0, this, &ShareDeepLinkPage::resolve);
}

ShareDeepLinkPage::~ShareDeepLinkPage() = default;

void ShareDeepLinkPage::resolve()
{
    // Covers both the queued first call and clicks on the retry button.
    if (m_resolving)
        return;
    m_resolving = true;
    spawn(run(this), kTag);
}

QCoro::Task<> ShareDeepLinkPage::run(QPointer<ShareDeepLinkPage> self)
{
    if (!self)
        co_return;
    ProviderContainer &container = self->m_container;
    // Copied into the coroutine frame, which can outlive the page.
    const QString token = self->m_shareToken;

    // The token is stored before the navigation, and the flag is cleared first too, so nothing
    // touches the page after go().
    if (!container.read(sessionStoreProvider).isAuthenticated()) {
        container.read(pendingShareLinkProvider)->set(token);
        self->m_resolving = false;
        if (Router *router = Router::of(self))
            router->go(AppRoutes::login);
        co_return;
    }
    container.read(pendingShareLinkProvider)->clear(token);

    // Stays empty unless both the request and the mapping to a path succeed; that is the only
    // failure signal used below.
    std::optional<QString> path;
    try {
        // The local shared pointer keeps the repository alive across the await.
        const std::shared_ptr<ShareRepository> repository = container.read(shareRepositoryProvider);
        auto resolving = repository->resolveTarget(token);
        const ShareTarget target = co_await std::move(resolving);
        path = targetPath(target);
    } catch (const std::exception &) {
        // Unavailable, unreachable or not a target this app opens: all the
        // same to the user, who may try again.
    }
    // Nothing of the page may be used before this check, as it may have been closed during the
    // request.
    if (!self)
        co_return;
    self->m_resolving = false;
    Router *router = Router::of(self);
    if (!router)
        co_return;
    if (!path) {
        self->showError();
        co_return;
    }
    // Replacing rather than pushing means that going back from the target does not land on this
    // page and resolve the token again.
    router->replace(*path, ShareDeepLinkRouteContext{});
}

void ShareDeepLinkPage::showError()
{
    m_hasError = true;
    m_stack->setCurrentWidget(m_failure);
}

} // namespace orvat
