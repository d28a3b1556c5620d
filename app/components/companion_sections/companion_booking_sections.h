#pragma once

#include "app/models/companion/companion_booking.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace orvat {

class CompanionPanel;

// The order's state in words for its viewer, with a state mark.
class CompanionBookingStatusSection : public QWidget
{
    Q_OBJECT
public:
    explicit CompanionBookingStatusSection(const CompanionBooking &booking,
                                           QWidget *parent = nullptr);

    QString title() const;
    QString description() const;
    QString icon() const { return m_icon; }

private:
    QString m_icon;
    QLabel *m_title;
    QLabel *m_description;
};

// The trip: cover, title, place, start, end, people and length, the notes.
class CompanionBookingSummarySection : public QWidget
{
    Q_OBJECT
public:
    explicit CompanionBookingSummarySection(const CompanionBooking &booking,
                                            QWidget *parent = nullptr);

    // The value of the row labelled `label` ("开始", "结束", "人数", "需求"); empty
    // when there is none.
    QString row(const QString &label) const;
};

// One review: the stars out of five, the text and when it was written.
class CompanionReviewContent : public QWidget
{
    Q_OBJECT
public:
    explicit CompanionReviewContent(const CompanionReview &review, QWidget *parent = nullptr);

    QStringList lines() const;
};

// The service person's card: avatar, name (through the app's resolver of
// shown names, so a remark wins), rating, languages, introduction,
// qualification and, folded, the recent reviews.
class CompanionProviderSection : public QWidget
{
    Q_OBJECT
public:
    // `displayName` is the name the order gives ("服务人员" when empty).
    CompanionProviderSection(const CompanionProviderSummary &profile, const QString &displayName,
                             std::optional<qint64> providerUserId, QWidget *parent = nullptr);

    QString name() const;
    QString ratingLine() const;
    QString qualificationLine() const;
    // Null without recent reviews.
    QToolButton *reviewsToggle() const { return m_reviewsToggle; }
    QWidget *reviewsList() const { return m_reviews; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshName();

    bool m_namesFollowed = false;
    QString m_givenName;
    std::optional<qint64> m_userId;
    QLabel *m_name;
    QLabel *m_rating;
    QLabel *m_qualification = nullptr;
    QToolButton *m_reviewsToggle = nullptr;
    QWidget *m_reviews = nullptr;
};

// The texts of one after-sale case as the booking page lists it.
QStringList companionDisputeLines(const CompanionDispute &dispute, bool viewerIsBuyer);

// "售后处理进度": each case with its state, reason, times and ruling, and
// "查看售后详情", which hands the case to `openDispute`. The refund ruling is
// shown to the buyer only, as on the case's own page.
class CompanionDisputesSection : public QWidget
{
    Q_OBJECT
public:
    using OpenDispute = std::function<void(const CompanionDispute &)>;

    CompanionDisputesSection(const QList<CompanionDispute> &disputes, bool viewerIsBuyer,
                             OpenDispute openDispute, QWidget *parent = nullptr);

    QList<QWidget *> disputeBlocks() const { return m_blocks; }

private:
    QList<QWidget *> m_blocks;
    OpenDispute m_openDispute;
};

} // namespace orvat
