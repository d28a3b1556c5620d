/*
 * Keeps the latest time up to which one peer has read and signals each step forward.
 */
#include "c2c_read_state.h"

namespace orvat {

C2cReadState::C2cReadState(QString peerImUserId, QObject *parent)
    : QObject(parent)
    , m_peerImUserId(std::move(peerImUserId))
{}

void C2cReadState::apply(const ImC2cReadReceipt &receipt)
{
    if (m_disposed || receipt.peerImUserId != m_peerImUserId || !receipt.readAt.isValid())
        return;
    const qint64 readMs = receipt.readAt.toMSecsSinceEpoch();
    if (readMs <= 0)
        return;
    if (m_readAt && readMs <= m_readAt->toMSecsSinceEpoch())
        return;
    // Stored before the signal, so a slot that calls value() already gets the new time.
    m_readAt = QDateTime::fromMSecsSinceEpoch(readMs, Qt::UTC);
    emit changed();
}

} // namespace orvat
