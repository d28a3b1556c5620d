/*
 * Builds a detail page as a column of app bar, body and optional bottom bar, and closes that page
 * on back. The constructor wires the app bar's back signal to closePage, which first tries a
 * pushed page and otherwise starts a coroutine that pops the page's router. Listeners hear
 * backRequested before either happens.
 */
#include "mine_detail_scaffold.h"

#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/navigation/pushed_page_route.h"
#include "app/constants/orvat_colors.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"

#include <QPointer>
#include <QVBoxLayout>

namespace orvat {

namespace {

// The page is held by QPointer because the widget may be destroyed while the spawned coroutine is
// pending. A null page, or one without a router, pops nothing.
QCoro::Task<> popRoute(QPointer<QWidget> page)
{
    if (Router *router = page ? Router::of(page) : nullptr) {
        auto popping = router->pop();
        co_await std::move(popping);
    }
}

} // namespace

MineDetailScaffold::MineDetailScaffold(const QString &title, QWidget *body, QWidget *bottom,
                                       const QMargins &bottomPadding, QWidget *parent)
    : QWidget(parent)
    , m_appBar(new OrvatSecondaryAppBar(title))
    , m_body(body)
    , m_bottom(bottom)
{
    setObjectName(QStringLiteral("mine_detail_scaffold"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(p);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    // Without a body the stretch takes its room, which keeps the app bar at the top.
    if (m_body)
        layout->addWidget(m_body, 1);
    else
        layout->addStretch(1);
    if (m_bottom) {
        auto *bar = new QWidget;
        bar->setObjectName(QStringLiteral("mine_detail_bottom"));
        auto *padded = new QVBoxLayout(bar);
        padded->setContentsMargins(bottomPadding);
        padded->addWidget(m_bottom);
        layout->addWidget(bar);
    }
    connect(m_appBar, &OrvatSecondaryAppBar::backRequested, this, [this] {
        emit backRequested();
        closePage();
    });
}

void MineDetailScaffold::closePage()
{
    // Opened over the window as a plain page, or as a page of the router.
    if (closePushedPage(this))
        return;
    spawn(popRoute(this), QStringLiteral("orvat.router"));
}

} // namespace orvat
