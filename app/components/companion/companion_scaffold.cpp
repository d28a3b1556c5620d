/*
 * Builds a page frame of fixed slots and keeps its progress bar and error banner in step with the
 * shared command provider. The constructor creates every slot once and hides the optional ones;
 * later setters swap the body or bottom widget inside its slot. Each rebuild reads the provider's
 * state and decides what is visible, while the dismiss button only tells the provider, whose
 * changed state then hides the banner. The back button goes through closePage.
 */
#include "companion_scaffold.h"

#include "app/api/companion/companion_commands.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/navigation/pushed_page_route.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "companion_accessible.h"
#include "companion_button_look.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

// The coroutine keeps its own QPointer to the page, so a page destroyed before this runs is seen
// as null. Without a router nothing happens.
QCoro::Task<> popRoute(QPointer<QWidget> page)
{
    if (Router *router = page ? Router::of(page) : nullptr) {
        auto popping = router->pop();
        co_await std::move(popping);
    }
}

void fill(QWidget *widget, const QColor &color)
{
    // A plain child widget doesn't paint its Window colour unless auto-fill is on, so both the
    // flag and the palette are needed.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

} // namespace

CompanionScaffold::CompanionScaffold(const QString &title, QWidget *body,
                                     const QList<QWidget *> &actions, QWidget *bottom,
                                     CompanionErrorBanner banner, QWidget *parent)
    : ConsumerWidget(parent)
    , m_appBar(new OrvatSecondaryAppBar(title))
    , m_progress(new QProgressBar)
    , m_banner(new QWidget)
    , m_bannerText(orvatTextLabel(QString(),
                                  OrvatTextStyles::bodyMedium.withColor(OrvatColors::destructive)))
    , m_dismiss(new QPushButton(QStringLiteral("知道了")))
    , m_column(new QVBoxLayout)
    , m_body(body ? body : new QWidget)
    , m_bottomBar(new QWidget)
    , m_bottomColumn(new QVBoxLayout(m_bottomBar))
    , m_bannerMode(banner)
{
    setObjectName(QStringLiteral("companion-scaffold"));
    installCompanionAccessibility();
    fill(this, OrvatColors::pageBackground);
    m_appBar->backButton()->setAccessibleName(QStringLiteral("返回"));
    m_appBar->backButton()->setToolTip(QStringLiteral("返回"));
    for (QWidget *action : actions)
        m_appBar->addTrailingWidget(action);
    connect(m_appBar, &OrvatSecondaryAppBar::backRequested, this, &CompanionScaffold::closePage);

    m_progress->setObjectName(QStringLiteral("companion-command-progress"));
    // An empty range makes the bar a busy indicator, since a command reports no percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    m_progress->setAccessibleName(QStringLiteral("正在处理"));
    m_progress->hide();

    m_banner->setObjectName(QStringLiteral("companion-error-banner"));
    fill(m_banner, QColor(0xFE, 0xF2, 0xF2));
    m_bannerText->setWordWrap(true);
    m_bannerText->setObjectName(QStringLiteral("companion-error-banner-text"));
    m_dismiss->setObjectName(QStringLiteral("companion-error-banner-dismiss"));
    styleCompanionButton(m_dismiss, CompanionButtonLook::Text);
    connect(m_dismiss, &QPushButton::clicked, this,
            [this] { read(companionCommandsProvider.notifier()).dismissError(); });
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(16, 10, 8, 10);
    bannerRow->setSpacing(8);
    bannerRow->addWidget(m_bannerText, 1);
    bannerRow->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    m_banner->hide();

    m_bottomBar->setObjectName(QStringLiteral("companion-bottom-bar"));
    fill(m_bottomBar, OrvatColors::surface);
    m_bottomColumn->setContentsMargins(16, 10, 16, 10);
    // Hidden here because setBottom(nullptr) at the end of the constructor returns early and would
    // leave the bar's visibility untouched.
    m_bottomBar->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(m_progress);
    layout->addWidget(m_banner);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_body);
    // The stretch gives the body all the height left over, which holds the bottom bar at the lower
    // edge.
    layout->addLayout(m_column, 1);
    layout->addWidget(m_bottomBar);
    setBottom(bottom);
}

void CompanionScaffold::setTitle(const QString &title)
{
    m_appBar->setTitle(title);
}

QString CompanionScaffold::title() const
{
    return m_appBar->title();
}

void CompanionScaffold::setBody(QWidget *body)
{
    // The slot is never left empty: null is ignored, and the constructor puts in a blank widget
    // when it gets no body, so replaceWidget has an item to replace.
    if (!body || body == m_body)
        return;
    delete m_column->replaceWidget(m_body, body); // the item is ours
    // The old body is deleted at once, not later, so this must not be called from code still
    // running inside that body.
    delete m_body;
    m_body = body;
}

void CompanionScaffold::setBottom(QWidget *bottom)
{
    // Passing the current widget again must return here, or the next step would delete the very
    // widget being set.
    if (bottom == m_bottom)
        return;
    delete m_bottom;
    m_bottom = bottom;
    if (m_bottom)
        m_bottomColumn->addWidget(m_bottom);
    m_bottomBar->setVisible(m_bottom != nullptr);
}

void CompanionScaffold::setErrorBanner(CompanionErrorBanner banner)
{
    if (banner == m_bannerMode)
        return;
    // The mode is not part of the watched state, so a change has to run the rebuild itself.
    m_bannerMode = banner;
    rebuild();
}

QString CompanionScaffold::errorBannerText() const
{
    // The label keeps its last text after the banner hides, so visibility decides. It is measured
    // relative to the scaffold, so the answer also holds while the page itself is off screen.
    return m_banner->isVisibleTo(this) ? m_bannerText->text() : QString();
}

void CompanionScaffold::rebuild()
{
    const AsyncValue<std::monostate> state = watch(companionCommandsProvider);
    m_progress->setVisible(state.isLoading());
    // A running command hides the banner even if the state still carries the previous error.
    const bool showBanner =
        m_bannerMode == CompanionErrorBanner::Shown && state.hasError() && !state.isLoading();
    // Both old values must be read before the banner is updated, as the comparison below needs
    // them. isHidden reports the banner's own flag, so a hidden page does not make it look newly
    // shown.
    const bool wasShown = !m_banner->isHidden();
    const QString before = m_bannerText->text();
    if (showBanner) {
        const QString text = companionErrorText(state.error());
        m_bannerText->setText(text);
        m_banner->setAccessibleName(text);
    }
    m_banner->setVisible(showBanner);
    // Announces only a banner that has just appeared or changed its text; other rebuilds stay
    // silent. The same error after a loading phase is announced again, because the banner was
    // hidden in between.
    if (showBanner && (!wasShown || before != m_bannerText->text())) {
        QAccessibleEvent announce(m_banner, QAccessible::Alert);
        QAccessible::updateAccessibility(&announce);
    }
}

void CompanionScaffold::closePage()
{
    // A page that was pushed closes itself; only when that reports false is the router asked to
    // pop.
    if (closePushedPage(this))
        return;
    spawn(popRoute(this), QStringLiteral("orvat.router"));
}

} // namespace orvat
