#include "app/main/root_page.h"
#include "engine/engine_host.h"

// The entry the engine host calls once every plug-in is registered.
extern "C" __attribute__((visibility("default"))) void sorvane_app_main(orvat::EngineHost *host)
{
    host->view()->setContent(new orvat::RootPage);
}
