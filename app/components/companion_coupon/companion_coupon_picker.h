#pragma once

#include "app/models/companion/companion_page.h"
#include "app/models/companion/companion_selectable_coupon.h"
#include "framework/widgets/consumer_widget.h"

#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;

namespace orvat {

class CompanionAsync;

// The coupon sheet's content: "不使用优惠券", then one page of the user's
// coupons, each saying why it cannot serve this order, paged through a stack
// of cursors (the first page's is none). It closes its sheet with a
// CompanionCouponSelection; the close button closes it with nothing.
class CompanionCouponPicker : public ConsumerWidget
{
    Q_OBJECT
public:
    CompanionCouponPicker(QString productId, qint64 orderMinor,
                          std::optional<QString> currentCouponId, QWidget *parent = nullptr);

    QAbstractButton *closeButton() const { return m_close; }
    QPushButton *noCouponButton() const { return m_noCoupon; }
    CompanionAsync *pageView() const { return m_pageView; }
    // The shown page's paging row, when it has one.
    QPushButton *previousButton() const;
    QPushButton *nextButton() const;
    QLabel *pageLabel() const;
    // The shown page's "使用此券" / "已选择此券" / "不可使用" button of a coupon.
    QPushButton *couponButton(const QString &couponId) const;
    // Stacked cursors: the number of the page shown.
    int pageNumber() const { return int(m_cursors.size()); }

    QSize sizeHint() const override;
    // The sheet, not the content, decides the height.
    bool hasHeightForWidth() const override { return false; }

protected:
    void rebuild() override;

private:
    QWidget *buildPage(const CompanionPage<CompanionSelectableCoupon> &page);
    QWidget *couponPanel(const CompanionSelectableCoupon &coupon, const QDateTime &now);
    void choose(CompanionCouponSelection selection);
    void showPage(QList<std::optional<QString>> cursors);

    QString m_productId;
    qint64 m_orderMinor;
    std::optional<QString> m_currentCouponId;
    QList<std::optional<QString>> m_cursors{std::nullopt};
    QAbstractButton *m_close;
    QPushButton *m_noCoupon;
    CompanionAsync *m_pageView;
    QScrollArea *m_scroll;
};

// Opens the coupon sheet (0.85 of the window's height) for an order of
// `orderMinor` fen of `productId`. Resolves with the buyer's choice (a coupon,
// or none for "不使用优惠券"), or with no selection when the sheet is closed
// otherwise, in which case the caller keeps its coupon.
QCoro::Task<std::optional<CompanionCouponSelection>>
showCompanionCouponPicker(const QWidget *context, QString productId, qint64 orderMinor,
                          std::optional<QString> currentCouponId);

} // namespace orvat
