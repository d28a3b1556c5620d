#pragma once

#include "channel_binding.h"

#include <QUrl>

namespace orvat {

class PluginRegistrar;

// Opens web, mail and phone links with the desktop's handler. Anything else
// (local files, custom schemes, malformed text) is refused: a link from a
// message or a page must not open local files or start other applications.
class UrlLauncherPlugin : public QObject
{
    Q_OBJECT
public:
    static void registerWithRegistrar(PluginRegistrar *registrar);

    explicit UrlLauncherPlugin(BinaryMessenger *messenger, QObject *parent = nullptr);

    // The URL to open, or nothing when `text` is not an openable link.
    static std::optional<QUrl> openableUrl(const QString &text);

private:
    void handle(const MethodCall &call, const MethodReply &reply);

    ChannelBinding m_methods;
};

} // namespace orvat
