#pragma once

#include "app/config/third_party_auth_capabilities.h"
#include "app/models/friend/contact_discovery_settings.h"
#include "framework/state/async_value.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat {

// The bound phone as the account page shows it: "--" for none, a value
// already holding "*" as it is, fewer than 7 digits as entered, else the
// first 3 and last 4 of its last 11 digits around "****".
QString maskAccountPhone(const std::optional<QString> &phone);

// 8 to 64 characters with at least one ASCII letter and one digit.
bool isValidNewPassword(const QString &password);

// What a tap on an outside sign-in provider's row does.
enum class ProviderTap {
    Nothing,      // inert: not bound and reported unavailable, or signing out
    ExplainBound, // "<label>已绑定，暂不支持解绑或换绑"
    ExplainNotBindable,
    StartBinding,
};

struct ProviderRowState
{
    QString code;
    QString label;
    bool bound = false;
    bool bindable = false;
    bool reportedUnavailable = false;

    bool showsHint() const { return !bound && bindable; }
    ProviderTap tap() const;
    // The toast of a tap that explains; empty for the others.
    QString explanation() const;
};

// The rows in the order "weixin", "apple", "douyin". `available` is the
// outside sign-in availability, asked only where the table supports Apple
// sign-in (nothing while loading or after a failure: then only "apple").
QList<ProviderRowState> accountProviderRows(const QStringList &boundProviders,
                                            const ThirdPartyAuthCapabilities &capabilities,
                                            const std::optional<QStringList> &available);

// The discovery row's trailing text.
QString contactDiscoveryRowText(const AsyncValue<ContactDiscoverySettings> &state);

// The dialog a tap on the discovery row asks; each button saves its value,
// or nothing.
struct ContactDiscoveryQuestion
{
    QString title;
    QString message;
    QString cancelLabel;
    std::optional<bool> cancelSaves;
    QString confirmLabel;
    bool confirmSaves = false;
};
ContactDiscoveryQuestion contactDiscoveryQuestion(const ContactDiscoverySettings &settings);

} // namespace orvat
