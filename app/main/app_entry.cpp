#include "app/constants/orvat_theme.h"
#include "app/main/app_root.h"
#include "engine/engine_host.h"

#include <QApplication>

// The entry the engine host calls once every plug-in is registered.
extern "C" __attribute__((visibility("default"))) void sorvane_app_main(orvat::EngineHost *host)
{
    if (auto app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        orvat::OrvatTheme::apply(orvat::OrvatTheme::light(), *app);
    host->view()->setContent(orvat::createAppRoot(*host));
}
