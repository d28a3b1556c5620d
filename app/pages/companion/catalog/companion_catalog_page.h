#pragma once

#include "framework/widgets/provider_watcher.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;

namespace orvat {

class CompanionAsync;
class CompanionScaffold;
class OrvatIconButton;
class OrvatPullRefreshArea;
class ProviderContainer;
struct CompanionProduct;

// The service catalogue ("/companion"): one panel per product with the way
// to book it ("去预约" while sales are open, "预约暂未开放" for a product of a
// workflow this client cannot book), and the sales notice. With a booking to
// re-quote, the chosen product's form re-quotes that booking. Read afresh
// after the first frame and on pull.
class CompanionCatalogPage : public QWidget
{
    Q_OBJECT
public:
    // `requoteBookingId`: the booking to re-quote, none (or empty) for a new booking.
    CompanionCatalogPage(ProviderContainer &container, std::optional<QString> requoteBookingId,
                         QWidget *parent = nullptr);
    ~CompanionCatalogPage() override;

    const std::optional<QString> &requoteBookingId() const { return m_requoteBookingId; }
    QString title() const;
    CompanionScaffold *scaffold() const { return m_scaffold; }
    OrvatIconButton *bookingsButton() const { return m_bookingsButton; }
    OrvatPullRefreshArea *scrollArea() const { return m_area; }
    CompanionAsync *statusView() const { return m_statusView; }
    CompanionAsync *productsView() const { return m_productsView; }
    // The booking buttons on screen, one per product in order.
    QList<QPushButton *> productButtons() const;

    // Where "去预约" of `productId` leads.
    QString reserveLocation(const QString &productId) const;

    // The pull: status and products read again; ends when the products are in.
    QCoro::Task<> reload();

private:
    void update();
    QWidget *buildProducts(const QList<CompanionProduct> &products);
    QWidget *buildProduct(const CompanionProduct &product);
    void applySales();
    void open(const QString &location);

    ProviderContainer &m_container;
    std::optional<QString> m_requoteBookingId;
    CompanionScaffold *m_scaffold = nullptr;
    OrvatIconButton *m_bookingsButton = nullptr;
    OrvatPullRefreshArea *m_area = nullptr;
    CompanionAsync *m_statusView = nullptr;
    CompanionAsync *m_productsView = nullptr;
    // Each product's button and whether its workflow can be booked here.
    QList<std::pair<QPointer<QPushButton>, bool>> m_buttons;
    bool m_salesEnabled = false;
    ProviderWatcher m_watcher;
};

} // namespace orvat
