/*
 * Builds a simple titled page in its constructor and sends its navigation through two small
 * coroutines. Back clicks reach popPage and link clicks reach pushPage, both started with spawn
 * under one router tag. The coroutines hold the page as a QPointer, so a page deleted in the
 * meantime reads as null instead of dangling.
 */
#include "placeholder_page.h"

#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

QCoro::Task<> popPage(QPointer<QWidget> page)
{
    // A page that is gone, or one with no router above it, ends the coroutine without navigating.
    if (Router *router = page ? Router::of(page) : nullptr) {
        auto popping = router->pop();
        co_await std::move(popping);
    }
}

QCoro::Task<> pushPage(QPointer<QWidget> page, QString location)
{
    auto pushing = GuardedNavigation::pushGuarded(page, location);
    co_await std::move(pushing);
}

} // namespace

PlaceholderPage::PlaceholderPage(const QString &title, Kind kind, QList<Link> links,
                                 QWidget *parent)
    : QWidget(parent)
    , m_title(title)
{
    setObjectName(QStringLiteral("placeholder-page"));
    setAccessibleName(title);
    // A plain child widget paints no background of its own, so the palette colour below shows only
    // with this switched on.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(p);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (kind == Kind::Pushed) {
        auto *bar = new OrvatSecondaryAppBar(title, this);
        connect(bar, &OrvatSecondaryAppBar::backRequested, this, &PlaceholderPage::goBack);
        layout->addWidget(bar);
    }

    auto *body = new QVBoxLayout;
    body->setContentsMargins(24, 24, 24, 24);
    body->setSpacing(12);
    body->addStretch(1);
    auto *heading = new OrvatLabel(title, this);
    heading->setObjectName(QStringLiteral("placeholder-title"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setFont(OrvatTextStyles::titleLarge.font());
    body->addWidget(heading);
    for (const Link &link : links) {
        auto *button = new QPushButton(link.label, this);
        button->setObjectName(QStringLiteral("placeholder-link"));
        OrvatTheme::applyButtonVariant(button, OrvatButtonVariant::Text);
        // The location is copied into the lambda because `link` refers to the constructor's list,
        // which is gone by the time of a click.
        connect(button, &QPushButton::clicked, this,
                [this, location = link.location] { open(location); });
        body->addWidget(button, 0, Qt::AlignHCenter);
    }
    // With one part of stretch above and two below, 300 spare pixels split into 100 and 200, which
    // puts the heading above the middle.
    body->addStretch(2);
    layout->addLayout(body, 1);
}

void PlaceholderPage::goBack()
{
    spawn(popPage(this), QStringLiteral("orvat.router"));
}

void PlaceholderPage::open(const QString &location)
{
    spawn(pushPage(this, location), QStringLiteral("orvat.router"));
}

} // namespace orvat
