#include "app_delegate.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Qt takes its own options; the app reads what is left (one share link).
    QApplication app(argc, argv);
    return orvat::runApplication(app);
}
