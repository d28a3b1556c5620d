#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QNetworkReply>

namespace orvat {

// Ends `reply` once, whoever asks first.
//
// A reply that failed on its own has its end on the way already (Qt delivers
// the failure, then `finished`), and a finished one is done: neither is
// aborted again. A running one is aborted, and what Qt's network thread had
// already queued for it goes with it: a short reply may have arrived whole
// there, its data, its failure status and its end waiting in this thread's
// queue, and that failure delivered after the abort would end it a second
// time (Qt reports it as an internal problem).
//
// The caller's own record of why it stopped decides what the reply means
// when it ends. True when it aborted.
inline bool abortIfRunning(QNetworkReply *reply)
{
    if (!reply || reply->isFinished() || reply->error() != QNetworkReply::NoError)
        return false;
    reply->abort();
    QCoreApplication::removePostedEvents(reply, QEvent::MetaCall);
    return true;
}

} // namespace orvat
