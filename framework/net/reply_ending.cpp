#include "reply_ending.h"

#include <QCoreApplication>
#include <QEvent>
#include <QNetworkReply>

namespace orvat {

namespace {

// Installed on an aborted reply, and its child, so it goes with it.
class QueuedCallsRefused : public QObject
{
public:
    explicit QueuedCallsRefused(QObject *reply)
        : QObject(reply)
    {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        return event->type() == QEvent::MetaCall;
    }
};

} // namespace

bool abortIfRunning(QNetworkReply *reply)
{
    if (!reply || reply->isFinished() || reply->error() != QNetworkReply::NoError)
        return false;
    reply->abort();
    QCoreApplication::removePostedEvents(reply, QEvent::MetaCall);
    reply->installEventFilter(new QueuedCallsRefused(reply));
    return true;
}

} // namespace orvat
