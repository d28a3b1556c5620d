#pragma once

#include "app/utils/action_guard.h"
#include "framework/async/clock.h"
#include "framework/state/provider.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

enum class ChatLinkOpenResult { opened, invalid, failed, ignored };

// Where a link should open. Every link leaves the app for the system's
// browser on this platform, so both behave the same.
enum class ChatLinkOpenMode { platformDefault, externalApplication };

// Hands chat links to the system's browser. Only http and https addresses the
// chat accepts reach the launcher, and one guard shared by every chat drops
// a second tap while a launch runs or within 500 ms of the last one.
class ChatLinkOpener
{
public:
    // Opens an address in the external application; true when something opened.
    using Launcher = std::function<QCoro::Task<bool>(QUrl)>;

    ChatLinkOpener(Launcher launcher, std::shared_ptr<Clock> clock);

    // `invalid` for a link the chat would not open (the guard is not
    // touched), `ignored` for a refused repeat, `failed` when the launcher
    // opened nothing or failed, else `opened`.
    QCoro::Task<ChatLinkOpenResult> open(QString link,
                                         ChatLinkOpenMode mode = ChatLinkOpenMode::platformDefault);

private:
    Launcher m_launcher;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<ActionGuard> m_guard;
};

// The opener of the app, launching through the URL plug-in.
std::shared_ptr<ChatLinkOpener> makeChatLinkOpener(Ref &ref);
inline const Provider<std::shared_ptr<ChatLinkOpener>> chatLinkOpenerProvider(makeChatLinkOpener);

} // namespace orvat
