/*
 * Shows the installed version in a row wrapped by a diagnostic trigger, under a bar with a back
 * button. The label starts with a loading text, and the first show event starts loadVersion, which
 * replaces it with the version or an unavailable text. The provider container is looked up from
 * the page at that point, not passed to the constructor. Both coroutines hold the page weakly, as
 * it may be closed while they wait.
 */
#include "about_version_page.h"

#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/diagnostics/environment_diagnostic_trigger.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/platform/platform_providers.h"
#include "framework/async/spawn.h"
#include "framework/plugins/package_info.h"
#include "framework/routing/router.h"
#include "framework/widgets/provider_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvat {

namespace {

QCoro::Task<> popPage(QPointer<QWidget> page)
{
    // Does nothing if the page has gone or no router is found for it.
    if (Router *router = page ? Router::of(page) : nullptr) {
        auto popping = router->pop();
        co_await std::move(popping);
    }
}

// The version and build as the platform reports them, "1.0.3 (12)".
QString versionOf(const PackageDetails &details)
{
    const QString version = details.version.trimmed();
    // loadVersion catches this, so a blank version ends up as the unavailable text.
    if (version.isEmpty())
        throw std::runtime_error("Missing installed version");
    const QString build = details.buildNumber.trimmed();
    // Version "1.0.3" with a blank build number gives just "1.0.3", without empty brackets.
    return build.isEmpty() ? version : version + QStringLiteral(" (") + build + QLatin1Char(')');
}

// Takes over the label passed in by making it a child of the row.
QWidget *versionRow(QLabel *value)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("about-version-row-background"));
    // A plain QWidget paints its palette's Window colour only with this set.
    row->setAutoFillBackground(true);
    QPalette p = row->palette();
    p.setColor(QPalette::Window, OrvatColors::surface);
    row->setPalette(p);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 14, 16, 14);
    auto *title = new QLabel(QStringLiteral("当前版本"), row);
    title->setFont(OrvatTextStyles::bodyLarge.font());
    layout->addWidget(title);
    layout->addStretch();
    value->setParent(row);
    value->setFont(OrvatTextStyles::bodyMedium.font());
    QPalette vp = value->palette();
    vp.setColor(QPalette::WindowText, OrvatColors::secondaryText);
    value->setPalette(vp);
    layout->addWidget(value);
    return row;
}

} // namespace

// m_version is created without a parent and gets one when versionRow places it.
AboutVersionPage::AboutVersionPage(QWidget *parent)
    : QWidget(parent)
    , m_version(new QLabel(loadingText()))
{
    setObjectName(QStringLiteral("about-page"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(p);
    m_version->setObjectName(QStringLiteral("about-version-value"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new OrvatSecondaryAppBar(QStringLiteral("关于我们"), this);
    connect(bar, &OrvatSecondaryAppBar::backRequested, this,
            [this] { spawn(popPage(this), QStringLiteral("orvat.router")); });
    layout->addWidget(bar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 16);
    m_trigger = new EnvironmentDiagnosticTrigger(versionRow(m_version), this);
    body->addWidget(m_trigger);
    body->addStretch();
    layout->addLayout(body, 1);
}

QString AboutVersionPage::versionText() const
{
    return m_version->text();
}

void AboutVersionPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown; the flag limits the load to one per page,
    // so a failed load is not repeated.
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    spawn(loadVersion(this), QStringLiteral("mine.about"));
}

QCoro::Task<> AboutVersionPage::loadVersion(QPointer<AboutVersionPage> self)
{
    ProviderContainer *container = ProviderScope::containerOf(self);
    // Stands as the result if there is no container.
    QString text = unavailableText();
    if (container) {
        try {
            // A local of the coroutine, so it stays alive across the await below.
            PackageInfo info(container->read(engineMessengerProvider));
            auto reading = info.getAll();
            text = versionOf(co_await std::move(reading));
        } catch (...) {
            text = unavailableText();
        }
    }
    // The page may have been destroyed during the await, and its label with it.
    if (self)
        self->m_version->setText(text);
}

} // namespace orvat
