#pragma once

#include "managed_comment_rows.h"

#include <QWidget>

class QPushButton;

namespace orvat {

class ManagedCommentCard;
class OrvatImageSpinner;
class OrvatListStatus;

// A pooled row of a managed list: an item card, the list's status, or the
// footer, whichever the bound row is.
class ManagedCommentRowWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ManagedCommentRowWidget(QWidget *parent = nullptr);

    void bind(const ManagedCommentRow &row);
    const ManagedCommentRow &row() const { return m_row; }

    ManagedCommentCard *card() const { return m_card; }
    OrvatListStatus *status() const { return m_status; }
    QPushButton *moreButton() const { return m_more; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void openRequested(const ManagedComment &item);
    void removeRequested(const ManagedComment &item, bool own);
    void retryRequested();
    void moreRequested();

private:
    ManagedCommentRow m_row;
    QWidget *m_cardBox = nullptr;
    ManagedCommentCard *m_card = nullptr;
    OrvatListStatus *m_status = nullptr;
    QWidget *m_moreBox = nullptr;
    QPushButton *m_more = nullptr;
    OrvatImageSpinner *m_spinner = nullptr;
};

} // namespace orvat
