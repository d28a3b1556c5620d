/*
 * Shows the bookable services as a column of panels and keeps them in step with two providers, the
 * sales status and the product list. The watcher runs update(), which hands both values to their
 * views; building the products fills m_buttons, the status sets m_salesEnabled, and applySales()
 * joins the two to switch the buttons. Retry, pull and the queued first read invalidate the
 * providers, and new values come back through update(). Clicks go through open(), which starts a
 * guarded navigation as a separate coroutine.
 */
#include "companion_catalog_page.h"

#include "app/api/companion/companion_providers.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/layout/centred_column_scroll.h"
#include "app/components/common/paged_list/orvat_pull_refresh_area.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/companion/companion_cover.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/companion/companion_display.h"
#include "framework/async/spawn.h"
#include "framework/state/provider_container.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("companion.catalog_page");
// Compared exactly with a product's workflow; a product with another value gets a button that
// stays disabled.
const QString kScheduledWorkflow = QStringLiteral("scheduled_service_v1");
constexpr int kMaxWidth = 720;
constexpr int kCoverHeight = 148;

// The colour is set through the palette, so the label carries no style sheet of its own.
QLabel *textLine(const QString &text, const OrvatTextStyle &style)
{
    auto *label = new OrvatLabel(text);
    label->setWordWrap(true);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    label->setAccessibleName(text);
    return label;
}

// A panel of one wrapped text across its width.
CompanionPanel *noticePanel(const QString &text)
{
    auto *panel = new CompanionPanel;
    panel->addFullWidthChild(textLine(text, OrvatTextStyles::bodyMedium));
    return panel;
}

// One line of text cut with "…" to the width it gets; the whole text stays
// its accessible name and tooltip.
class ElidedLine : public OrvatLabel
{
public:
    ElidedLine(QString text, const OrvatTextStyle &style)
        : m_full(std::move(text))
    {
        setFont(style.font());
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, style.color);
        setPalette(palette);
        setAccessibleName(m_full);
        setToolTip(m_full);
        // Together with minimumSizeHint() this lets a layout make the line narrower than its text.
        // Otherwise the label would claim its full width and there would be nothing to cut.
        setMinimumWidth(1);
        setText(m_full);
    }

    QSize minimumSizeHint() const override { return {1, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Cuts from m_full and not from the text on show, so words come back when the line gets
        // wider.
        const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, width());
        // Setting a label's text can ask for a new layout, so an unchanged result is not set
        // again.
        if (shown != text())
            setText(shown);
    }

private:
    QString m_full;
};

// The app-bar mark of "我的预约": a list of three lines with bullets.
QIcon bookingsIcon(const QColor &color)
{
    QIcon icon;
    // Drawn once per size so that QIcon can choose a close match. All positions are fractions of
    // the size; the pen is too, but never thinner than 1.6: size 16 would give 1.36 and gets 1.6,
    // size 24 gets 2.04.
    for (const int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(color, std::max(1.6, size * 0.085), Qt::SolidLine, Qt::RoundCap));
        for (int row = 0; row < 3; ++row) {
            const qreal y = size * (0.3 + 0.2 * row);
            // With the round cap a single point comes out as a dot as wide as the pen, which makes
            // the bullet.
            painter.drawPoint(QPointF(size * 0.22, y));
            painter.drawLine(QPointF(size * 0.36, y), QPointF(size * 0.8, y));
        }
        // Painting must be finished before the pixmap is handed on, and the painter would
        // otherwise live until the end of the loop body.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Parameters are taken by value so that the coroutine owns them; a reference could dangle once the
// caller has returned.
QCoro::Task<> pushLocation(QPointer<QWidget> page, QString location)
{
    co_await GuardedNavigation::pushGuarded(page, std::move(location));
}

QCoro::Task<> pull(QPointer<CompanionCatalogPage> page)
{
    // The page is needed alive only for this call: reload() watches for its deletion by itself.
    if (!page)
        co_return;
    co_await page->reload();
}

} // namespace

// An empty id is turned into none here, so the rest of the page needs only one test for
// re-quoting. m_watcher is the last member and is therefore destroyed first, while the members its
// callback uses still exist.
CompanionCatalogPage::CompanionCatalogPage(ProviderContainer &container,
                                           std::optional<QString> requoteBookingId, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_requoteBookingId(requoteBookingId && !requoteBookingId->isEmpty() ? requoteBookingId
                                                                          : std::nullopt)
    , m_watcher(this, [this] { update(); })
{
    setObjectName(QStringLiteral("companion-catalog-page"));
    m_watcher.useContainer(container);

    m_bookingsButton = new OrvatIconButton(OrvatGlyph::Back, QStringLiteral("我的预约"));
    m_bookingsButton->setCustomIcon(bookingsIcon(OrvatColors::text));
    m_bookingsButton->setObjectName(QStringLiteral("companion-catalog-bookings"));
    connect(m_bookingsButton, &OrvatIconButton::clicked, this,
            [this] { open(AppRoutes::companionBookings); });

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("companion-catalog-column"));
    // In a window wider than this the column stops growing.
    column->setMaximumWidth(kMaxWidth);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(16, 12, 16, 24);
    columnLayout->setSpacing(12);
    if (m_requoteBookingId) {
        auto *notice = noticePanel(
            QStringLiteral("请选择当前可预约服务并重新确认费用。新预约成功前，原预约仍会保留；"
                           "确认后需重新匹配人员。"));
        notice->setObjectName(QStringLiteral("companion-catalog-requote-notice"));
        columnLayout->addWidget(notice);
    }
    m_statusView = new CompanionAsync;
    m_statusView->setObjectName(QStringLiteral("companion-catalog-status"));
    // Each view retries only its own provider, so a failed status does not reload the products.
    m_statusView->setRetry([this] { m_container.invalidate(companionStatusProvider); });
    columnLayout->addWidget(m_statusView);
    m_productsView = new CompanionAsync;
    m_productsView->setObjectName(QStringLiteral("companion-catalog-products"));
    m_productsView->setRetry([this] { m_container.invalidate(companionProductsProvider); });
    columnLayout->addWidget(m_productsView);
    columnLayout->addStretch(1);

    m_area = new OrvatPullRefreshArea(container.read(clockProvider));
    m_area->setObjectName(QStringLiteral("companion-catalog-scroll"));
    centreColumnIn(m_area, column);
    // The area keeps this callback, so it holds a guarded pointer and does nothing once the page
    // is gone.
    QPointer<CompanionCatalogPage> self(this);
    m_area->onRefresh = [self] {
        if (self)
            spawn(pull(self), kTag);
    };

    m_scaffold = new CompanionScaffold(m_requoteBookingId ? QStringLiteral("选择重新预约的服务")
                                                          : QStringLiteral("预约服务"),
                                       m_area, {m_bookingsButton});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    // Fills the page at once with what the providers hold now. It must come after both views are
    // created, because update() uses them without a null check.
    m_watcher.updateNow();
    // After the first frame: the catalogue as it is now, not as last cached.
    QMetaObject::invokeMethod(
        this, [this] { m_container.invalidate(companionProductsProvider); }, Qt::QueuedConnection);
}

CompanionCatalogPage::~CompanionCatalogPage() = default;

QString CompanionCatalogPage::title() const
{
    return m_scaffold->title();
}

QList<QPushButton *> CompanionCatalogPage::productButtons() const
{
    QList<QPushButton *> buttons;
    // An entry turns null when its button is deleted, so buttons of a discarded list are left out.
    for (const auto &[button, bookable] : m_buttons)
        if (button)
            buttons.append(button);
    return buttons;
}

QString CompanionCatalogPage::reserveLocation(const QString &productId) const
{
    QString location = AppRoutes::companionReservePath(productId);
    if (m_requoteBookingId)
        location += QStringLiteral("?requote_booking_id=") +
                    QString::fromUtf8(QUrl::toPercentEncoding(*m_requoteBookingId));
    return location;
}

QCoro::Task<> CompanionCatalogPage::reload()
{
    // The page can be deleted while the coroutine waits, so the code after the co_await reaches
    // members only through `self`.
    QPointer<CompanionCatalogPage> self(this);
    ProviderContainer *container = &m_container;
    m_area->setRefreshing(true);
    // Both are invalidated before the read, so that it waits for fresh products and not for the
    // cached ones. The status is not awaited: the refresh mark may end while it is still loading.
    container->invalidate(companionStatusProvider);
    container->invalidate(companionProductsProvider);
    try {
        co_await container->read(companionProductsProvider.future());
    } catch (...) {
        // The products' own view shows the failure with its retry.
    }
    // Reached after success and failure alike, because the exception is swallowed above; otherwise
    // the refresh mark would stay on.
    if (self)
        self->m_area->setRefreshing(false);
}

void CompanionCatalogPage::update()
{
    const auto status = m_watcher.watch(companionStatusProvider);
    const auto products = m_watcher.watch(companionProductsProvider);
    const CompanionStatus *known = status.valueOrNull();
    // Sales count as open only with a known value, no error and the flag set. While the status is
    // unknown, or when it has an error beside a value, the buttons stay off.
    m_salesEnabled = known && !status.hasError() && known->salesEnabled;
    m_statusView->setValue(status, [](const CompanionStatus &value) -> QWidget * {
        // With sales open there is nothing to announce, so the builder returns an empty widget and
        // not null.
        if (value.salesEnabled)
            return new QWidget;
        auto *notice =
            noticePanel(QStringLiteral("当前暂未开放新预约，已有预约可继续查询和申请售后。"));
        notice->setObjectName(QStringLiteral("companion-catalog-sales-notice"));
        return notice;
    });
    m_productsView->setValue(products, [this](const CompanionPage<CompanionProduct> &page) {
        return buildProducts(page.items);
    });
    // Comes last so that buttons just built are covered. It is also needed when only the status
    // changed and the product list stayed as it was.
    applySales();
}

QWidget *CompanionCatalogPage::buildProducts(const QList<CompanionProduct> &products)
{
    // The old entries belong to the list being replaced; without this m_buttons would grow with
    // each rebuild. For an empty product list it stays empty.
    m_buttons.clear();
    auto *list = new QWidget;
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    if (products.isEmpty()) {
        auto *empty = textLine(QStringLiteral("暂无可预约服务"),
                               OrvatTextStyles::bodyMedium.withColor(OrvatColors::secondaryText));
        empty->setObjectName(QStringLiteral("companion-catalog-empty"));
        empty->setAlignment(Qt::AlignHCenter);
        layout->addSpacing(48);
        layout->addWidget(empty);
        return list;
    }
    for (const CompanionProduct &product : products)
        layout->addWidget(buildProduct(product));
    return list;
}

QWidget *CompanionCatalogPage::buildProduct(const CompanionProduct &product)
{
    auto *panel = new CompanionPanel;
    panel->setObjectName(QStringLiteral("companion-catalog-product"));
    panel->setAccessibleName(product.title);
    panel->addFullWidthChild(
        new CompanionCover(product.serviceType, product.coverImageUrl, kCoverHeight));
    panel->addFullWidthChild(textLine(product.title, OrvatTextStyles::titleMedium));
    // An empty place adds no line at all, so the panel shows no gap; the description below is
    // handled the same way.
    if (!product.locationName.isEmpty())
        panel->addFullWidthChild(textLine(product.locationName, OrvatTextStyles::bodySmall));
    // A product of 90 minutes reads "90分钟 · " followed by its formatted price.
    panel->addFullWidthChild(textLine(QString::number(product.durationMinutes) +
                                          QStringLiteral("分钟 · ") +
                                          companionMoney(product.priceMinor),
                                      OrvatTextStyles::bodyLarge.withWeight(700)));
    if (!product.description.isEmpty())
        panel->addFullWidthChild(new ElidedLine(product.description, OrvatTextStyles::bodyMedium));
    panel->addFullWidthChild(
        textLine(QStringLiteral("发布后等待人员接单，确认人员后付款"), OrvatTextStyles::bodySmall));

    const bool bookable = product.workflow == kScheduledWorkflow;
    auto *button =
        new QPushButton(bookable ? QStringLiteral("去预约") : QStringLiteral("预约暂未开放"));
    button->setObjectName(QStringLiteral("companion-catalog-reserve"));
    button->setAccessibleName(button->text());
    styleCompanionButton(button, CompanionButtonLook::Filled);
    // Starts disabled and is switched on only by applySales(), so it cannot be pressed before the
    // sales status is known.
    button->setEnabled(false);
    if (bookable) {
        // Worked out now and captured by value, because `product` is only a reference into the
        // caller's list.
        const QString location = reserveLocation(product.id);
        connect(button, &QPushButton::clicked, this, [this, location] { open(location); });
    }
    panel->addFullWidthChild(button);
    // The flag is stored beside the button because applySales() has no product at hand to work it
    // out again.
    m_buttons.append({button, bookable});
    return panel;
}

// A button needs both conditions. A bookable product keeps its "去预约" text while sales are closed,
// but cannot be pressed.
void CompanionCatalogPage::applySales()
{
    for (const auto &[button, bookable] : m_buttons)
        if (button)
            button->setEnabled(bookable && m_salesEnabled);
}

void CompanionCatalogPage::open(const QString &location)
{
    // A click handler cannot await, so the push is spawned; the guarded pointer lets the page go
    // away in the meantime.
    spawn(pushLocation(QPointer<QWidget>(this), location), kTag);
}

} // namespace orvat
