#pragma once

#include "channel_binding.h"

#include <QStringList>
#include <QUrl>

namespace orvat {

class PluginRegistrar;

// Opens web links with the desktop's handler, by the one rule for outside
// links (framework/net/outside_link.h), and mail and phone links only for a
// caller that names "mailto" or "tel" in the call's "schemes". Anything else
// (local files, custom schemes, malformed text) is refused: a link from a
// message or a page must not open local files or start other applications.
class UrlLauncherPlugin : public QObject
{
    Q_OBJECT
public:
    static void registerWithRegistrar(PluginRegistrar *registrar);

    explicit UrlLauncherPlugin(BinaryMessenger *messenger, QObject *parent = nullptr);

    // The URL to open, or nothing when `text` is not an openable link.
    // `otherSchemes` are those besides http and https the caller means to
    // open; only "mailto" and "tel" are ever honoured.
    static std::optional<QUrl> openableUrl(const QString &text,
                                           const QStringList &otherSchemes = {});

private:
    void handle(const MethodCall &call, const MethodReply &reply);

    ChannelBinding m_methods;
};

} // namespace orvat
