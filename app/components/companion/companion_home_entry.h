#pragma once

#include "framework/widgets/consumer_widget.h"

#include <QAbstractButton>
#include <QString>

class QLabel;
class QPushButton;

namespace orvat {

class CompanionEntryCard;
class CompanionRecentRow;

// The companion card of the home page: nothing until the user's companion
// status is known or when it allows neither the service nor its history;
// a retry notice when a refresh of the status failed; the service card
// ("companion-home-entry") when the service is on; and the row of the
// newest order ("companion-home-recent"). Destinations open through the
// guarded push.
class CompanionHomeEntry : public ConsumerWidget
{
    Q_OBJECT
public:
    explicit CompanionHomeEntry(QWidget *parent = nullptr);
    ~CompanionHomeEntry() override;

    bool showsNothing() const;
    bool showsNotice() const;
    bool showsEntryCard() const;
    QWidget *notice() const { return m_notice; }
    QPushButton *retryButton() const { return m_retry; }
    CompanionEntryCard *entryCard() const { return m_card; }
    CompanionRecentRow *recentRow() const { return m_recent; }
    // Where the recent row leads now.
    QString recentLocation() const { return m_recentLocation; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void rebuild() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    void open(const QString &location);
    void retry();

    QWidget *m_notice;
    QLabel *m_noticeText;
    QPushButton *m_retry;
    CompanionEntryCard *m_card;
    CompanionRecentRow *m_recent;
    QString m_primaryLocation;
    QString m_recentLocation;
};

// The service card: the drawn cover, "发布服务需求", the line of what the
// service allows now, and the filled button.
class CompanionEntryCard : public QWidget
{
    Q_OBJECT
public:
    explicit CompanionEntryCard(QWidget *parent = nullptr);

    void setSalesEnabled(bool salesEnabled);
    QString titleText() const;
    QString lineText() const;
    QPushButton *button() const { return m_button; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_line;
    QPushButton *m_button;
};

// "我的订单", or "我的订单 · " and the newest order's status, as one button.
class CompanionRecentRow : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CompanionRecentRow(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_focusRing = false;
};

} // namespace orvat
