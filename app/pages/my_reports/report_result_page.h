#pragma once

#include "framework/widgets/provider_watcher.h"

#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace orvat {

class MineDetailScaffold;
class ProviderContainer;

// "举报处理结果" ("/mine/reports/:report_id"): one report with its reason,
// times and the platform's explanation. It reads the report again when the
// account changes, on "重试" and on "刷新状态".
class ReportResultPage : public QWidget
{
    Q_OBJECT
public:
    enum class Shown { loading, failed, record };

    ReportResultPage(ProviderContainer &container, qint64 reportId, QWidget *parent = nullptr);
    ~ReportResultPage() override;

    qint64 reportId() const { return m_reportId; }
    Shown shown() const;
    MineDetailScaffold *scaffold() const { return m_scaffold; }
    // The card's lines, top to bottom, as shown.
    QStringList lines() const;
    QPushButton *retryButton() const { return m_retry; }
    QPushButton *refreshButton() const { return m_refresh; }

    // Drops the held record and reads it again.
    void reread();

private:
    void update();
    QLabel *addLine(bool title = false);

    ProviderWatcher m_watcher;
    ProviderContainer &m_container;
    const qint64 m_reportId;
    MineDetailScaffold *m_scaffold;
    QStackedWidget *m_stack;
    QWidget *m_loading;
    QWidget *m_failure;
    QPushButton *m_retry;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QWidget *m_card;
    QList<QLabel *> m_lines;
    QPushButton *m_refresh;
};

} // namespace orvat
