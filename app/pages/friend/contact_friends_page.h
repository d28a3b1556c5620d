#pragma once

#include "framework/state/provider_container.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace orvat {

class FriendCandidateActions;
class FriendCandidateTile;

// "通讯录好友": finding friends among the numbers of the address book. Where
// the platform cannot read the address book (this desktop) the page says so
// and nothing else. Elsewhere: the panel that starts a scan after the
// purpose's legal update, the permission and the consent are settled, the
// progress of the runs, the matches grouped by relationship, and the
// user's own discovery setting. The results go when the page does, and when
// the app comes back to the front after a pause.
class ContactFriendsPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int contentMaxWidth = 720;

    explicit ContactFriendsPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~ContactFriendsPage() override;

    bool matchingAvailable() const { return m_available; }
    // The one text of a platform without an address book; empty elsewhere.
    QString unsupportedText() const;

    QPushButton *scanButton() const { return m_scan; }
    QPushButton *retryButton() const { return m_retry; }
    QPushButton *continueButton() const { return m_continue; }
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *settingsButton() const { return m_settings; }
    // "已完成 n/m 个号码，找到 k 位好友" while the status panel shows.
    QString statusText() const;
    // The texts the status panel and the results show now, in order.
    QStringList notices() const;
    // The headers of the groups shown, in order ("可添加（2）").
    QStringList groupHeaders() const;
    QList<FriendCandidateTile *> tiles() const { return m_tiles; }
    bool isScanning() const { return m_scanning; }

    // The main button: the permission, the consent, then the view model's scan.
    void scan();

private:
    struct Group;
    static QCoro::Task<> runScan(QPointer<ContactFriendsPage> page, ProviderContainer *container);
    static QCoro::Task<> openSettings(ProviderContainer *container);
    void buildUnsupported();
    void buildMatching();
    void refresh();
    void rebuildResults();
    void setScanning(bool scanning);

    ProviderContainer &m_container;
    const bool m_available;
    bool m_scanning = false;
    bool m_paused = false;
    ProviderSubscription m_stateSubscription;
    FriendCandidateActions *m_actions = nullptr;
    QLabel *m_unsupported = nullptr;
    QPushButton *m_scan = nullptr;
    QWidget *m_status = nullptr;
    QLabel *m_progressText = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_permission = nullptr;
    QLabel *m_failedText = nullptr;
    QPushButton *m_retry = nullptr;
    QPushButton *m_continue = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_results = nullptr;
    QVBoxLayout *m_resultsLayout = nullptr;
    QList<FriendCandidateTile *> m_tiles;
    QList<QLabel *> m_headers;
    QPushButton *m_clear = nullptr;
    QPushButton *m_settings = nullptr;
};

} // namespace orvat
