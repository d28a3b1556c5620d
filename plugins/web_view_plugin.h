#pragma once

#include <QObject>

namespace orvat {

class PluginRegistrar;

// Offers the web view to the module's pages: an HtmlView per view id, with a
// method channel to load HTML and an event channel for "loaded" and clicked links.
class WebViewPlugin : public QObject
{
    Q_OBJECT
public:
    // Registers itself: the registrar owns the instance.
    explicit WebViewPlugin(PluginRegistrar *registrar);

private:
    QWidget *createView(int viewId, const QVariant &arguments);

    PluginRegistrar *m_registrar;
};

} // namespace orvat
