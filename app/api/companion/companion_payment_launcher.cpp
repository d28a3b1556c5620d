/*
 * Fills in the payment launcher from the host's platform name and the API base address, from which
 * it derives the universal link.
 */
#include "companion_payment_launcher.h"

#include "app/api/client/network_client_provider.h"

#include <QSysInfo>
#include <QUrl>

namespace orvat {

QString CompanionPaymentLauncher::universalLinkFor(const QString &apiBaseUrl)
{
    const QUrl base(apiBaseUrl);
    if (!base.isValid() || base.host().isEmpty())
        return {};
    QUrl link;
    link.setScheme(base.scheme());
    link.setHost(base.host());
    link.setPort(base.port());
    link.setPath(QStringLiteral("/app/"));
    return link.toString();
}

std::shared_ptr<const CompanionPaymentLauncher> makeCompanionPaymentLauncher(Ref &ref)
{
    auto launcher = std::make_shared<CompanionPaymentLauncher>();
    launcher->platform = QSysInfo::productType();
    launcher->universalLink =
        CompanionPaymentLauncher::universalLinkFor(ref.read(apiBaseUrlProvider));
    return launcher;
}

} // namespace orvat
