#include "app_delegate.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The arguments go to Qt unchanged; the app itself reads none.
    QApplication app(argc, argv);
    return orvat::runApplication(app);
}
