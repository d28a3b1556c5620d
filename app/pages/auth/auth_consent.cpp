/*
 * Ties the tick of an agreement box to the legal release it was given for and to a count of
 * interactions. A caller notes interaction() before a request and passes it back afterwards; the
 * result counts only while the page is the current route, the box is ticked, and neither count nor
 * release has changed.
 */
#include "auth_consent.h"

#include "app/components/auth/auth_agreement.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/legal/authentication_consent_preparation.h"
#include "app/services/legal/legal_runtime_provider.h"
#include "auth_page_support.h"

#include <QWidget>

namespace orvat {

AuthConsent::AuthConsent(QWidget &page, ProviderContainer &container)
    : m_page(&page)
    , m_container(&container)
{}

void AuthConsent::bind(AuthAgreement *box)
{
    m_box = box;
}

std::optional<QString> AuthConsent::currentIdentity() const
{
    const auto runtime = m_container->read(legalRuntimeProvider);
    return runtime ? runtime->consentIdentity() : std::nullopt;
}

void AuthConsent::toast(const QString &text) const
{
    OrvatToast::show(m_page, text);
}

void AuthConsent::set(bool value)
{
    m_agreed = value;
    // The release is recorded at the moment of the tick, for later comparison with the one in
    // force.
    m_agreedIdentity = value ? currentIdentity() : std::nullopt;
    // The count rises even when the value stays the same, so releaseChanged() also ends an action
    // under way.
    ++m_interaction;
    if (m_box)
        m_box->setValue(value);
}

bool AuthConsent::require()
{
    if (m_agreed)
        return true;
    toast(QStringLiteral("请先阅读并同意《用户协议》和《隐私协议》"));
    return false;
}

bool AuthConsent::requireCurrentRelease()
{
    if (!require())
        return false;
    if (!tickedForCurrentRelease()) {
        releaseChanged();
        return false;
    }
    return true;
}

void AuthConsent::releaseChanged()
{
    set(false);
    toast(QStringLiteral("协议已更新，请重新阅读并勾选同意"));
}

bool AuthConsent::tickedForCurrentRelease() const
{
    return m_agreedIdentity == currentIdentity();
}

bool AuthConsent::sameInteraction(int interaction) const
{
    // For example, an action begun at 3 is dropped once touch() has made the count 4.
    return AuthPage::isRouteCurrent(m_page) && m_agreed && m_interaction == interaction;
}

bool AuthConsent::actionCurrent(int interaction) const
{
    return sameInteraction(interaction) && tickedForCurrentRelease();
}

bool AuthConsent::prepare(int interaction, const QString &action)
{
    QPointer<QWidget> page(m_page);
    try {
        const auto preparation = m_container->read(authenticationConsentPreparationProvider);
        // The callback lets the preparation ask whether the action still stands; the page is
        // tested first because actionCurrent() uses the plain m_page pointer.
        const bool prepared = preparation->prepare(
            [this, page, interaction] { return page && actionCurrent(interaction); });
        // The release may have changed during the preparation while the user did nothing; only
        // then is the box unticked here.
        if (sameInteraction(interaction) && !tickedForCurrentRelease()) {
            releaseChanged();
            return false;
        }
        return prepared && actionCurrent(interaction);
    } catch (const ApiException &error) {
        // After another interaction the failure stays silent, as the toast would concern an
        // abandoned action.
        if (sameInteraction(interaction))
            toast(error.message());
    } catch (...) {
        AuthPage::logFailure(m_container->read(loggerProvider), action, std::current_exception());
        if (sameInteraction(interaction))
            toast(QStringLiteral("暂时无法确认协议状态，请重试"));
    }
    return false;
}

} // namespace orvat
