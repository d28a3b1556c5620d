#include "app_delegate.h"
#include "framework/time/local_time_zone.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    orvat::readLocalTimeZoneOnce();
    // Qt takes its own options; the app reads what is left (one share link).
    QApplication app(argc, argv);
    return orvat::runApplication(app);
}
