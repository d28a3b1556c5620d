#pragma once

#include "app/models/notification/announcement.h"
#include "framework/state/provider.h"
#include "framework/widgets/provider_watcher.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QStackedWidget;

namespace orvat {

class NotificationErrorState;
class OrvatPullRefreshArea;
class ProviderContainer;
struct MessageCenterSessionKey;

// One announcement for its page, dropped once no page shows it.
QCoro::Task<AnnouncementDetail> loadAnnouncementDetail(Ref ref, qint64 announcementId);
inline const FutureProviderFamily<AnnouncementDetail, qint64>
    announcementDetailProvider(loadAnnouncementDetail, AutoDispose);

// "官方公告": one announcement of the service, its header card, cover and
// body, refreshed by pulling or F5. An available unread announcement is
// marked read once per page, lowering the message centre's counter; one the
// service no longer shows is replaced by a notice saying why.
class AnnouncementDetailPage : public QWidget
{
    Q_OBJECT
public:
    enum class Shown { loading, failure, announcement, terminal };

    AnnouncementDetailPage(ProviderContainer &container, qint64 announcementId,
                           QWidget *parent = nullptr);
    ~AnnouncementDetailPage() override;

    qint64 announcementId() const { return m_announcementId; }
    Shown shown() const;
    NotificationErrorState *errorState() const { return m_error; }
    // The texts shown, top to bottom (the announcement or the notice).
    QStringList texts() const;
    bool showsUnreadMarker() const;
    bool markReadRequested() const { return m_markRequested; }

    // Loads the announcement again (the pull and F5).
    void refresh();

    // The header's label for an announcement type.
    static QString kindLabel(const QString &announcementType);
    // "--" without a time, else the local date as "2025.03.07".
    static QString dateLabel(const std::optional<QDateTime> &time);
    // The headline and explanation for a lifecycle state.
    static std::pair<QString, QString> terminalTexts(const QString &lifecycleState);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void update();
    void showAnnouncement(const AnnouncementDetail &detail);
    void showTerminal(const AnnouncementDetail &detail);
    void markReadOnce(bool isRead);
    static QCoro::Task<> markRead(QPointer<AnnouncementDetailPage> page,
                                  ProviderContainer *container, qint64 announcementId,
                                  MessageCenterSessionKey key);

    ProviderWatcher m_watcher;
    qint64 m_announcementId;
    bool m_markRequested = false;
    std::optional<AnnouncementDetail> m_shown;
    QStackedWidget *m_stack;
    QWidget *m_loading;
    NotificationErrorState *m_error;
    OrvatPullRefreshArea *m_scroll;
    QWidget *m_body = nullptr;
    QWidget *m_marker = nullptr;
};

} // namespace orvat
