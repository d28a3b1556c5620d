#pragma once

#include "app/models/activity/activity_detail.h"
#include "framework/widgets/provider_watcher.h"

#include <QWidget>
#include <optional>

class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace orvat {

class ActivityCoverHeader;
class ProviderContainer;

// One activity: its cover, topics, dates, texts and rules, and at the bottom
// the way to take part: "查看我的参与动态" to one's entry, "立即参与" into the
// composer under the participation topic, or why one cannot.
class ActivityDetailPage : public QWidget
{
    Q_OBJECT
public:
    enum class Shown { loading, failure, content };
    enum class Participation { viewEntry, join, blocked };

    ActivityDetailPage(ProviderContainer &container, qint64 activityId, QWidget *parent = nullptr);
    ~ActivityDetailPage() override;

    qint64 activityId() const { return m_activityId; }
    Shown shown() const;
    QPushButton *retryButton() const { return m_retry; }
    QPushButton *participationButton() const { return m_participate; }
    QScrollArea *scrollArea() const { return m_scroll; }
    ActivityCoverHeader *header() const { return m_header; }
    // The texts of the shown activity, top to bottom.
    QStringList texts() const;

    // What the button offers for an activity, and its label.
    static Participation participationOf(const ActivityDetail &detail);
    static QString participationLabel(const ActivityDetail &detail);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();
    void showDetail(const ActivityDetail &detail);
    void participate();
    void placeHeader();

    ProviderWatcher m_watcher;
    qint64 m_activityId;
    std::optional<ActivityDetail> m_shown;
    QStackedWidget *m_stack;
    QWidget *m_loading;
    QWidget *m_failure;
    QPushButton *m_retry;
    QWidget *m_content;
    QScrollArea *m_scroll;
    QWidget *m_body = nullptr;
    ActivityCoverHeader *m_header;
    QPushButton *m_participate;
};

} // namespace orvat
