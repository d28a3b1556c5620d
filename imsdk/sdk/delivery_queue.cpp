/*
 * Runs posted jobs in order on later event loop turns. post() appends a job and schedules drain()
 * unless one is already pending; m_scheduled keeps it to one request for many posts.
 */
#include "delivery_queue.h"

#include <QMetaObject>
#include <QPointer>

namespace orvat {

DeliveryQueue::DeliveryQueue(QObject *parent)
    : QObject(parent)
{}

void DeliveryQueue::post(std::function<void()> job)
{
    m_jobs.push_back(std::move(job));
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this, [this] { drain(); }, Qt::QueuedConnection);
}

void DeliveryQueue::drain()
{
    // Cleared before the jobs run, so that a job which posts another one schedules the next turn.
    m_scheduled = false;
    QPointer<DeliveryQueue> alive(this);
    // Only what was posted before this turn; later posts wait for the next one.
    for (size_t due = m_jobs.size(); due > 0 && !m_jobs.empty(); --due) {
        // Taken out of the queue before it runs, so the job stays alive even if it destroys the
        // queue.
        auto job = std::move(m_jobs.front());
        m_jobs.pop_front();
        job();
        // After the queue is gone its members mustn't be touched, so this test comes straight
        // after the job.
        if (!alive)
            return;
    }
    if (!m_jobs.empty() && !m_scheduled) {
        m_scheduled = true;
        QMetaObject::invokeMethod(
            this, [this] { drain(); }, Qt::QueuedConnection);
    }
}

} // namespace orvat
