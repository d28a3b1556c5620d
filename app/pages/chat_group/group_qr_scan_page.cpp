/*
 * Shows an app bar over a centred notice that scanning is not supported, and mirrors the app's
 * foreground state into a flag. The back button starts a coroutine that pops the page through its
 * router.
 */
#include "group_qr_scan_page.h"

#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "engine/app_lifecycle.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvat {

namespace {

// Takes a guarded pointer, so a page already deleted, or one without a router, makes this do
// nothing.
QCoro::Task<> popPage(QPointer<QWidget> page)
{
    if (Router *router = page ? Router::of(page) : nullptr) {
        auto popping = router->pop();
        co_await std::move(popping);
    }
}

} // namespace

GroupQrScanPage::GroupQrScanPage(AppLifecycle *lifecycle, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("group-qr-scan-page"));
    setAccessibleName(QStringLiteral("扫一扫"));
    // Needed for the palette's Window colour to be painted; a plain child QWidget leaves its
    // background to the parent.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new OrvatSecondaryAppBar(QStringLiteral("扫一扫"), this);
    connect(bar, &OrvatSecondaryAppBar::backRequested, this, &GroupQrScanPage::goBack);
    layout->addWidget(bar);
    auto *text = new OrvatLabel(unsupportedText, this);
    text->setObjectName(QStringLiteral("group-qr-scan-unsupported"));
    text->setAlignment(Qt::AlignCenter);
    text->setFont(OrvatTextStyles::bodyLarge.font());
    layout->addWidget(text, 1);

    // A null lifecycle is accepted: the flag then stays false. Otherwise it is read once here,
    // because the connection brings later changes only.
    if (lifecycle) {
        m_appResumed = lifecycle->state() == AppLifecycleState::Resumed;
        connect(lifecycle, &AppLifecycle::stateChanged, this, [this](AppLifecycleState state) {
            lifecycleChanged(state == AppLifecycleState::Resumed);
        });
    }
}

void GroupQrScanPage::lifecycleChanged(bool resumed)
{
    // Without a camera there is nothing to start or stop; the state is kept
    // for a platform that has one.
    m_appResumed = resumed;
}

void GroupQrScanPage::goBack()
{
    spawn(popPage(this), QStringLiteral("orvat.router"));
}

} // namespace orvat
