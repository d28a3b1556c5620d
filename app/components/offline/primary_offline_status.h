#pragma once

#include "framework/async/stream.h"
#include "framework/async/timer_handle.h"
#include "framework/logging/logger.h"
#include "framework/widgets/consumer_widget.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <memory>

namespace orvat {

class AppLifecycle;
enum class AppLifecycleState;
enum class ExpiredViews;
class OfflineImageScope;
class PrimaryPageCache;
class VerticalScrollWatcher;

// Wraps the page area of the main shell and keeps the main pages' stored
// content fresh: it refreshes stale sections every 30 seconds in the
// foreground, on resuming and on switching pages; hands fresher background
// content to the page (once the user is back at the top, never under their
// finger); shows "暂未更新，显示上次内容" once when a refresh failed; and marks
// images as degraded meanwhile. Locations other than the five main pages only
// show the child.
class PrimaryOfflineStatus : public ConsumerWidget
{
    Q_OBJECT

public:
    // `lifecycle` may be null: the app then never counts as in the foreground.
    PrimaryOfflineStatus(QString location, QWidget *child, AppLifecycle *lifecycle,
                         QWidget *parent = nullptr);
    ~PrimaryOfflineStatus() override;

    void setLocation(QString location);
    const QString &location() const { return m_location; }
    OfflineImageScope *imageScope() const { return m_imageScope; }

    static QString noticeText() { return QStringLiteral("暂未更新，显示上次内容"); }

protected:
    void rebuild() override;

private:
    void adopt(std::shared_ptr<PrimaryPageCache> cache);
    void tick();
    void lifecycleChanged(AppLifecycleState state);
    void sectionChanged(const QString &section);
    void scrolled(qreal offset);
    void applySection(const QString &section);
    void revalidate(const QString &section, ExpiredViews expired);
    QString viewKeyOf(const QString &section) const;

    QString m_location;
    QPointer<AppLifecycle> m_lifecycle;
    bool m_foreground = false;
    OfflineImageScope *m_imageScope;
    VerticalScrollWatcher *m_scrolls;

    std::shared_ptr<PrimaryPageCache> m_cache;
    QMetaObject::Connection m_cacheChanged;
    StreamSubscription m_changes;
    TimerHandle m_timer;
    Logger m_logger;

    QHash<QString, bool> m_awayFromTop; // view key → scrolled down
    QSet<QString> m_pending;            // view keys with fresher content held back
};

} // namespace orvat
