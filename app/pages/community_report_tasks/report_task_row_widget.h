#pragma once

#include "report_task_rows.h"

#include <QWidget>

class QPushButton;

namespace orvat {

class CommunityReportTaskCard;
class OrvatListStatus;

// A pooled row of the report tasks list: a case card, the list's status or
// the "加载更多" button, whichever the bound row is.
class ReportTaskRowWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ReportTaskRowWidget(QWidget *parent = nullptr);

    void bind(const ReportTaskRow &row);
    const ReportTaskRow &row() const { return m_row; }

    CommunityReportTaskCard *card() const { return m_card; }
    OrvatListStatus *status() const { return m_status; }
    QPushButton *moreButton() const { return m_more; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void detailsRequested(qint64 caseId);
    void retryRequested();
    void moreRequested();

private:
    ReportTaskRow m_row;
    QWidget *m_cardBox = nullptr;
    CommunityReportTaskCard *m_card = nullptr;
    OrvatListStatus *m_status = nullptr;
    QWidget *m_moreBox = nullptr;
    QPushButton *m_more = nullptr;
};

} // namespace orvat
