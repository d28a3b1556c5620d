/*
 * Routes Qt's log messages through a handler that turns the double-end warning into a failure of
 * the running test, then hands each message on to the handler it replaced.
 */
#include "double_end_guard.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <gtest/gtest.h>

namespace orvat::test {

namespace {
QtMessageHandler previousHandler = nullptr;

void failOnDoubleEnd(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("this method must only be called once")))
        ADD_FAILURE() << "a network reply was ended twice: " << message.toStdString();
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}
} // namespace

void DoubleEndGuard::install()
{
    // Kept for forwarding. Install once only: a second call would store failOnDoubleEnd itself
    // here, and it would then call itself without end.
    previousHandler = qInstallMessageHandler(failOnDoubleEnd);
}

} // namespace orvat::test
