/*
 * Links the cache of the main pages to the widgets that show them. rebuild() takes up the current
 * cache through adopt() and sets the degraded flag; the timer, a resume and a change of location
 * start revalidate(). Sections the cache reports as changed reach sectionChanged(), which applies
 * them at once or holds them back until scrolled() sees the list near its top. Both sides find the
 * held-back entry through viewKeyOf().
 */
#include "primary_offline_status.h"

#include "app/components/common/overlay/orvat_toast.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/offline/messages_offline_refresh.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/services/offline/primary_sections.h"
#include "app/stores/shell/primary_tab_refresh.h"
#include "engine/app_lifecycle.h"
#include "framework/async/spawn.h"
#include "offline_image_scope.h"
#include "vertical_scroll_watcher.h"

#include <QTimer>
#include <QVBoxLayout>

namespace orvat {

namespace {
constexpr std::chrono::seconds staleCheckInterval{30};
// A list counts as at its top up to this offset.
constexpr qreal topSlack = 2.0;
} // namespace

PrimaryOfflineStatus::PrimaryOfflineStatus(QString location, QWidget *child,
                                           AppLifecycle *lifecycle, QWidget *parent)
    : ConsumerWidget(parent)
    , m_location(std::move(location))
    , m_lifecycle(lifecycle)
    , m_imageScope(new OfflineImageScope(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_imageScope);
    m_imageScope->setChild(child);

    m_scrolls = new VerticalScrollWatcher(m_imageScope, this);
    connect(m_scrolls, &VerticalScrollWatcher::scrolled, this, &PrimaryOfflineStatus::scrolled);
    if (lifecycle) {
        m_foreground = lifecycle->state() == AppLifecycleState::Resumed;
        connect(lifecycle, &AppLifecycle::stateChanged, this,
                &PrimaryOfflineStatus::lifecycleChanged);
    }
}

PrimaryOfflineStatus::~PrimaryOfflineStatus()
{
    // The changes() listener holds a bare this and the shared cache may outlive the widget, so the
    // subscriptions end here, before the members are destroyed.
    m_timer.cancel();
    m_changes.cancel();
    disconnect(m_cacheChanged);
}

void PrimaryOfflineStatus::setLocation(QString location)
{
    if (location == m_location)
        return;
    m_location = std::move(location);
    if (const auto section = primarySectionOf(m_location); section && m_foreground)
        revalidate(section->name, ExpiredViews::Include);
    // The location is not something the watcher follows, so the rebuild has to be asked for;
    // otherwise the degraded flag would still describe the previous page.
    watcher().scheduleUpdate();
}

void PrimaryOfflineStatus::rebuild()
{
    const auto cache = watch(primaryPageCacheProvider);
    // Adopting only a different cache matters: adopt() restarts the timer, and rebuilds less than
    // 30 seconds apart would keep it from ever firing.
    if (cache != m_cache)
        adopt(cache);
    const auto section = primarySectionOf(m_location);
    const bool failed =
        section && cache && cache->isEnabled() && cache->hasVisibleFailure(section->name);
    m_imageScope->setDegraded(failed);
    if (!failed)
        return;
    // After the frame, so the page shows before the notice does.
    QTimer::singleShot(0, this, [this, name = section->name] {
        // Several rebuilds can queue this call before the first one runs, so the cache is asked
        // for the notice only now. m_cache is tested again because adopt() may have cleared it in
        // between.
        if (m_cache && m_cache->takeFailureNotice(name))
            OrvatToast::show(this, noticeText());
    });
}

void PrimaryOfflineStatus::adopt(std::shared_ptr<PrimaryPageCache> cache)
{
    // Everything tied to the old cache stops before it is let go; with a null cache it all stays
    // stopped.
    m_changes.cancel();
    m_timer.cancel();
    disconnect(m_cacheChanged);
    m_cache = std::move(cache);
    if (!m_cache)
        return;
    m_logger = read(loggerProvider);
    m_changes = m_cache->changes().listen([this](const QString &s) { sectionChanged(s); });
    m_cacheChanged = connect(m_cache.get(), &PrimaryPageCache::changed, this,
                             [this] { watcher().scheduleUpdate(); });
    // The repeating timer gets no context object that would end it with this widget, so the
    // callback checks a guarded pointer.
    const QPointer<PrimaryOfflineStatus> guard(this);
    m_timer = read(clockProvider)->repeating(staleCheckInterval, [guard] {
        if (guard)
            guard->tick();
    });
}

void PrimaryOfflineStatus::tick()
{
    const auto section = primarySectionOf(m_location);
    if (m_foreground && section && m_cache && m_cache->staleSections().contains(section->name))
        revalidate(section->name, ExpiredViews::Skip);
}

void PrimaryOfflineStatus::lifecycleChanged(AppLifecycleState state)
{
    m_foreground = state == AppLifecycleState::Resumed;
    const auto section = primarySectionOf(m_location);
    if (!m_foreground || !section)
        return;
    watcher().scheduleUpdate();
    revalidate(section->name, ExpiredViews::Skip);
}

void PrimaryOfflineStatus::sectionChanged(const QString &section)
{
    const QString key = viewKeyOf(section);
    // A view that has never scrolled has no entry, and value() then gives false, so it counts as
    // being at its top.
    if (m_awayFromTop.value(key)) {
        // Not under the user's finger: applied once the list is back at its top.
        m_pending.insert(key);
        return;
    }
    applySection(section);
}

void PrimaryOfflineStatus::scrolled(qreal offset)
{
    const auto section = primarySectionOf(m_location);
    if (!section || !m_cache)
        return;
    const QString key = viewKeyOf(section->name);
    // With a slack of 2, an offset of 2 is still the top and 3 is away.
    const bool away = offset > topSlack;
    m_awayFromTop.insert(key, away);
    // remove() is true only if the key was waiting, so several held-back changes lead to one
    // refresh, and further scrolling near the top starts none.
    if (away || !m_pending.remove(key))
        return;
    // Deferred so that the refresh does not run inside the scroll bar's own signal.
    QTimer::singleShot(0, this, [this, name = section->name] { applySection(name); });
}

void PrimaryOfflineStatus::applySection(const QString &section)
{
    const auto primary = primarySectionNamed(section);
    if (!primary)
        return;
    // This section has lists of its own to renew before the general tab refresh is requested.
    if (primary->name == QLatin1String("messages")) {
        const MessagesOfflineRefresh refresh = read(messagesOfflineRefreshProvider);
        refresh.invalidateOfflineFriendList();
        refresh.refreshConversationList();
    }
    read(primaryTabRefreshProvider.notifier())
        .requestRefresh(primary->tabIndex, RefreshOrigin::Background);
}

void PrimaryOfflineStatus::revalidate(const QString &section, ExpiredViews expired)
{
    if (!m_cache)
        return;
    spawn(m_cache->revalidate(section, expired), QStringLiteral("offline_status.revalidate"),
          m_logger);
}

QString PrimaryOfflineStatus::viewKeyOf(const QString &section) const
{
    if (!m_cache)
        return section;
    // Scope "a", epoch 3, section "messages" and view "x" give "a:3:messages:x". A new scope or
    // epoch thus leaves old scroll positions and held-back entries unmatched.
    return m_cache->scope().value_or(QString()) + QLatin1Char(':') +
           QString::number(m_cache->epoch()) + QLatin1Char(':') + section + QLatin1Char(':') +
           m_cache->visibleView(section);
}

} // namespace orvat
