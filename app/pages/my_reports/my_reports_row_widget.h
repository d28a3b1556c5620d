/*
 * Declares a reusable row widget: the owner binds a row, asks for its height at the list's width,
 * and listens to three signals for what the user pressed.
 */
#pragma once

#include "my_reports_rows.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace orvat {

class MineSectionCard;
class MineSettingRow;
class OrvatListStatus;

// A pooled row of "我的举报": a report's card holding one settings row, the
// error with "重试", a centred line or spinner, or "加载更多".
class MyReportsRowWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MyReportsRowWidget(QWidget *parent = nullptr);

    // Call it again to reuse the widget; a new height may follow.
    void bind(const MyReportsRow &row);
    // Refers to the held copy, so its content changes with the next bind().
    const MyReportsRow &row() const { return m_row; }

    // The child widgets exist for the widget's whole life, so a non-null result does not mean that
    // the block is visible.
    MineSettingRow *settingRow() const { return m_setting; }
    OrvatListStatus *status() const { return m_status; }
    QLabel *errorLabel() const { return m_error; }
    QPushButton *retryButton() const { return m_retry; }
    QPushButton *moreButton() const { return m_more; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    // Carries the id of the record bound at the time of the tap.
    void openRequested(qint64 reportId);
    void retryRequested();
    void moreRequested();

private:
    MyReportsRow m_row;
    QWidget *m_cardBox = nullptr;
    MineSectionCard *m_card = nullptr;
    MineSettingRow *m_setting = nullptr;
    OrvatListStatus *m_status = nullptr;
    QWidget *m_errorBox = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_retry = nullptr;
    QWidget *m_moreBox = nullptr;
    QPushButton *m_more = nullptr;
};

} // namespace orvat
