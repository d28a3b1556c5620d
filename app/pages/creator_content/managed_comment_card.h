#pragma once

#include "managed_comment_rows.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace orvat {

// One managed post or comment: author and time, the content (or the notice
// that it no longer shows), the reply it answers, where it is from, who
// processed it and why, "查看原帖" and, for a live item, "删除" (one's own)
// or "违规处理". Height follows the width (the texts wrap).
class ManagedCommentCard : public QWidget
{
    Q_OBJECT
public:
    explicit ManagedCommentCard(QWidget *parent = nullptr);

    void setRow(const ManagedCommentRow &row);
    const ManagedCommentRow &row() const { return m_row; }

    QLabel *authorLabel() const { return m_author; }
    QLabel *timeLabel() const { return m_time; }
    QLabel *bodyLabel() const { return m_body; }
    QLabel *replyLabel() const { return m_reply; }
    QLabel *sourceLabel() const { return m_source; }
    QLabel *postLabel() const { return m_post; }
    QLabel *processedLabel() const { return m_processed; }
    QPushButton *openButton() const { return m_open; }
    QPushButton *actionButton() const { return m_action; }

    // The texts a card shows for an item.
    static QString bodyText(const ManagedComment &item, const QString &label);
    static QString processedText(const ManagedComment &item);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void openRequested(const ManagedComment &item);
    void removeRequested(const ManagedComment &item, bool own);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void elidePostLine();

    ManagedCommentRow m_row;
    QLabel *m_author = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_body = nullptr;
    QLabel *m_reply = nullptr;
    QLabel *m_source = nullptr;
    QLabel *m_post = nullptr;
    QLabel *m_processed = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_action = nullptr;
};

} // namespace orvat
