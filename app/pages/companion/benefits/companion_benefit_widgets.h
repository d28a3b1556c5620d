#pragma once

#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>

class QBoxLayout;
class QLabel;
class QPushButton;

namespace orvat {

// The drawn gift at the top of the invite view, 170 high across the width.
class CompanionGiftIllustration : public QWidget
{
    Q_OBJECT
public:
    static constexpr int drawingHeight = 170;

    explicit CompanionGiftIllustration(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The three steps of an invitation, in one row when the width allows (a
// breakpoint that grows with the text size), otherwise stacked.
class CompanionInvitationSteps : public QWidget
{
    Q_OBJECT
public:
    static constexpr int breakpoint = 270;

    explicit CompanionInvitationSteps(QWidget *parent = nullptr);

    bool isStacked() const { return m_stacked; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int width);

    QBoxLayout *m_layout;
    bool m_stacked = false;
};

// The invitation card: the pending reward and the withdrawable cash side by
// side (stacked when narrow), then "奖励记录", "活动规则" (when given) and
// "查看提现".
class CompanionInvitationBalance : public QWidget
{
    Q_OBJECT
public:
    static constexpr int breakpoint = 280;

    CompanionInvitationBalance(const QString &pendingText, const QString &cashText,
                               std::function<void()> recordsAction,
                               std::function<void()> incomeAction,
                               std::function<void()> rulesAction = {}, QWidget *parent = nullptr);

    bool isStacked() const { return m_stacked; }
    QLabel *pendingLabel() const { return m_pending; }
    QLabel *cashLabel() const { return m_cash; }
    QPushButton *recordsButton() const { return m_records; }
    QPushButton *rulesButton() const { return m_rules; }
    QPushButton *incomeButton() const { return m_income; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int width);

    QBoxLayout *m_amounts;
    QWidget *m_divider;
    QLabel *m_pending;
    QLabel *m_cash;
    QPushButton *m_records;
    QPushButton *m_rules = nullptr;
    QPushButton *m_income;
    bool m_stacked = false;
};

// A tinted box with an information mark and a text.
class CompanionBenefitNote : public QWidget
{
    Q_OBJECT
public:
    explicit CompanionBenefitNote(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A ticket-shaped card of a service coupon or a mall item: the amount on a
// tinted block, beside it the title, condition, validity and status, the
// action widget at the end. The whole ticket runs `tapAction`. Side by side
// when the width allows (a breakpoint that grows with the text), else stacked.
class CompanionCouponTicket : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int breakpoint = 300;

    struct Content
    {
        QString title;
        QString amount;
        QString condition;
        QString validity;
        QString status;
        QColor statusColor;
    };

    // The ticket takes `action` (may be null).
    CompanionCouponTicket(const Content &content, QWidget *action, std::function<void()> tapAction,
                          QWidget *parent = nullptr);

    bool isStacked() const { return m_stacked; }
    QString statusText() const;
    // The amount's text size: smaller for a long amount, so it fits its block.
    int amountPixelSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int width);

    QBoxLayout *m_layout;
    QWidget *m_amountBlock;
    QLabel *m_amount = nullptr;
    QWidget *m_texts = nullptr;
    QWidget *m_action = nullptr;
    QLabel *m_status;
    bool m_stacked = false;
};

// A wrapping label of the benefit pages in `style` and `color`, read out as
// its text.
QLabel *companionBenefitText(const QString &text, const OrvatTextStyle &style,
                             const QColor &color = OrvatColors::text,
                             Qt::Alignment alignment = Qt::AlignLeft);

// A rounded settings row with a chevron that runs `action`.
QWidget *companionBenefitLink(const QString &title, std::function<void()> action);

} // namespace orvat
