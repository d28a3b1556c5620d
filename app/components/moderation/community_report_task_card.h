#pragma once

#include "app/models/community/moderation_case.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace orvat {

// One report case in the managers' list: its status, headline, preview, the
// reason and "查看详情". Height follows the width (the texts wrap).
class CommunityReportTaskCard : public QWidget
{
    Q_OBJECT
public:
    explicit CommunityReportTaskCard(QWidget *parent = nullptr);

    void setCase(const ModerationCase &moderationCase);
    const ModerationCase &moderationCase() const { return m_case; }

    // The title, else "评论举报" for a comment and "帖子举报" otherwise.
    static QString headline(const ModerationCase &moderationCase);
    // "举报原因：" and the reason's label, or "待平台判断" for an unknown code.
    static QString reasonLine(const ModerationCase &moderationCase);

    QLabel *statusLabel() const { return m_status; }
    QLabel *headlineLabel() const { return m_headline; }
    QLabel *previewLabel() const { return m_preview; }
    QLabel *reasonLabel() const { return m_reason; }
    QPushButton *detailsButton() const { return m_details; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void detailsRequested(qint64 caseId);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ModerationCase m_case;
    QLabel *m_status = nullptr;
    QLabel *m_headline = nullptr;
    QLabel *m_preview = nullptr;
    QLabel *m_reason = nullptr;
    QPushButton *m_details = nullptr;
};

} // namespace orvat
