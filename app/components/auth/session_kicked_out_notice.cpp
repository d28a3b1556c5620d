#include "session_kicked_out_notice.h"

#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/auth/session_kicked_out_notice.h"
#include "engine/app_lifecycle.h"

#include <QVBoxLayout>

namespace orvat {

SessionKickedOutNotice::SessionKickedOutNotice(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_watcher(this, [this] { refresh(); })
    , m_child(child)
{
    setObjectName(QStringLiteral("session_kicked_out_notice"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    m_watcher.scheduleUpdate();
}

SessionKickedOutNotice::~SessionKickedOutNotice() = default;

void SessionKickedOutNotice::refresh()
{
    followLifecycle();
    const std::optional<qint64> notice = m_watcher.watch(sessionKickedOutNoticeProvider);
    const SessionState &session = m_watcher.watch(sessionStoreProvider);
    const std::optional<qint64> stopped = m_watcher.watch(sessionKickedOutStopProvider);
    const bool showing =
        m_foreground && notice && (!session.isAuthenticated() || session.generation == *notice);
    if (showing) {
        OrvatToast::activateSystemNotice(this);
        showNotice(*notice, stopped == notice);
    } else {
        OrvatToast::clearSystemNotice(this);
        hideNotice();
    }
}

// In the foreground from the start unless the lifecycle says otherwise;
// afterwards exactly while the last reported state is resumed.
void SessionKickedOutNotice::followLifecycle()
{
    if (m_followingLifecycle)
        return;
    m_followingLifecycle = true;
    m_clock = m_watcher.read(clockProvider);
    AppLifecycle *lifecycle = m_watcher.read(appLifecycleProvider);
    if (!lifecycle)
        return;
    const AppLifecycleState state = lifecycle->state();
    m_foreground = state == AppLifecycleState::Detached || state == AppLifecycleState::Resumed;
    connect(lifecycle, &AppLifecycle::stateChanged, this, [this](AppLifecycleState next) {
        m_foreground = next == AppLifecycleState::Resumed;
        m_watcher.scheduleUpdate();
    });
}

void SessionKickedOutNotice::showNotice(qint64 value, bool lasting)
{
    if (m_toast && m_shownValue == value && m_lasting == lasting)
        return;
    hideNotice();
    m_shownValue = value;
    m_lasting = lasting;
    QPointer<SessionKickedOutNotice> self(this);
    m_toast = new OrvatToastMessage(
        text(), OrvatToastType::Warning, lasting ? lastingDuration : duration, *m_clock,
        [self, value] {
            if (self)
                self->dismissed(value);
        },
        this);
    m_toast->setGeometry(m_toast->placeIn(rect()));
    m_toast->raise();
    m_toast->show();
}

void SessionKickedOutNotice::hideNotice()
{
    m_shownValue.reset();
    if (m_toast) {
        m_toast->hide();
        m_toast->deleteLater();
        m_toast = nullptr;
    }
}

// A newer kick-out replaced the one dismissed: it stays.
void SessionKickedOutNotice::dismissed(qint64 value)
{
    auto &notice = m_watcher.container().read(sessionKickedOutNoticeProvider.notifier());
    if (notice.state() != value)
        return;
    // The chat stopped for this sign-in: the notice stays until the next one.
    if (m_watcher.container().read(sessionKickedOutStopProvider) == value) {
        hideNotice();
        m_watcher.scheduleUpdate();
        return;
    }
    notice.setState(std::nullopt);
}

void SessionKickedOutNotice::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_toast)
        m_toast->setGeometry(m_toast->placeIn(rect()));
}

} // namespace orvat
