#pragma once

#include "app/models/im/im_message.h"
#include "framework/state/provider.h"

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The rules by which an incoming chat message may alert: quiet hours, the
// conversation's mute setting and the new-message sound preference.
class IncomingMessageAlertRules
{
public:
    virtual ~IncomingMessageAlertRules() = default;

    // Waits for the settings it needs; false in quiet hours or for a muted conversation.
    virtual QCoro::Task<bool> allowIncomingMessageAlert(ImMessagePtr message) = 0;
    // The same decision from what is loaded, for now; false while something is missing.
    virtual bool incomingMessageAlertAllowedNow(const ImMessage &message) const = 0;
    // The new-message sound preference; nothing while loading or failed.
    virtual std::optional<bool> messageSoundEnabled() const = 0;
};

// No quiet hours, nothing muted, sound on: every message may alert.
class DefaultIncomingMessageAlertRules final : public IncomingMessageAlertRules
{
public:
    QCoro::Task<bool> allowIncomingMessageAlert(ImMessagePtr) override { co_return true; }
    bool incomingMessageAlertAllowedNow(const ImMessage &) const override { return true; }
    std::optional<bool> messageSoundEnabled() const override { return true; }
};

inline const Provider<std::shared_ptr<IncomingMessageAlertRules>>
    incomingMessageAlertRulesProvider([](Ref &) -> std::shared_ptr<IncomingMessageAlertRules> {
        return std::make_shared<DefaultIncomingMessageAlertRules>();
    });

} // namespace orvat
