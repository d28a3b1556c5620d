#pragma once

#include "app/models/companion/companion_provider.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;

namespace orvat {

class ActionGuard;
class CompanionBadge;
class CompanionScaffold;
class OrvatIconButton;
class OrvatPagedListState;
class OrvatPagedListView;
class ProviderContainer;

// One segment in the history list: the service, its state, the agreed time and
// pay, the latest appeal's state and "查看服务记录". The list's pool moves it
// between segments with bind().
class CompanionHistoryRow : public QWidget
{
    Q_OBJECT
public:
    explicit CompanionHistoryRow(std::function<void(const QString &segmentId)> open,
                                 QWidget *parent = nullptr);

    void bind(const CompanionServiceHistory &row);

    QString segmentId() const { return m_id; }
    QString statusLabel() const;
    QString timeText() const;
    QString payText() const;
    // Empty when the segment has no appeal.
    QString appealText() const;
    QPushButton *openButton() const { return m_open; }

private:
    std::function<void(const QString &)> m_openSegment;
    QString m_id;
    QLabel *m_title;
    CompanionBadge *m_badge;
    QLabel *m_time;
    QLabel *m_pay;
    QLabel *m_appeal;
    QPushButton *m_open;
};

// "我的服务记录": the user's own service segments, page by page, newest first.
class CompanionHistoryPage : public QWidget
{
    Q_OBJECT
public:
    explicit CompanionHistoryPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~CompanionHistoryPage() override;

    CompanionScaffold *scaffold() const { return m_scaffold; }
    OrvatIconButton *refreshButton() const { return m_refresh; }
    OrvatPagedListView *list() const { return m_list; }

    // "刷新服务记录": the list from its first page.
    void refresh();
    // Opens a segment's detail (under the list's guard); the list reloads
    // when the user comes back.
    void open(const QString &segmentId);

    static constexpr int maxContentWidth = 720;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QCoro::Task<> openDetail(QPointer<CompanionHistoryPage> self, QString location);

    ProviderContainer &m_container;
    std::unique_ptr<ActionGuard> m_guard;
    std::shared_ptr<OrvatPagedListState> m_state;
    CompanionScaffold *m_scaffold = nullptr;
    OrvatIconButton *m_refresh = nullptr;
    OrvatPagedListView *m_list = nullptr;
};

} // namespace orvat
