// An application that ends without running its event loop, with work put off
// to a later turn that deletes an object whose own posted event comes after
// the work's in the queue. The work must run as the application goes, once,
// and the process must end: later_turn_test runs it and waits for it.
#include "framework/async/later_turn.h"

#include <QApplication>
#include <QEvent>
#include <cstdio>

int main(int argc, char **argv)
{
    int runs = 0;
    {
        QApplication app(argc, argv);
        auto *withPostedEvent = new QObject;
        orvat::runOnLaterTurn([&] {
            delete withPostedEvent;
            ++runs;
        });
        QApplication::postEvent(withPostedEvent, new QEvent(QEvent::User));
    }
    std::printf("ran %d\n", runs);
    return runs == 1 ? 0 : 1;
}
