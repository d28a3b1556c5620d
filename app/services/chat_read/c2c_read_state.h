#pragma once

#include "app/models/im/im_event.h"

#include <QDateTime>
#include <QObject>
#include <optional>

namespace orvat {

// How far one peer has read the viewer's messages in a private chat.
class C2cReadState : public QObject
{
    Q_OBJECT

public:
    explicit C2cReadState(QString peerImUserId, QObject *parent = nullptr);

    const QString &peerImUserId() const { return m_peerImUserId; }
    // The time up to which the peer has read, if reported.
    const std::optional<QDateTime> &value() const { return m_readAt; }

    // Takes a receipt of this peer when it moves the read time forward; a time
    // at or before the epoch, or not after the current one, is ignored.
    void apply(const ImC2cReadReceipt &receipt);
    // Later receipts are ignored.
    void dispose() { m_disposed = true; }
    bool isDisposed() const { return m_disposed; }

signals:
    void changed();

private:
    QString m_peerImUserId;
    std::optional<QDateTime> m_readAt;
    bool m_disposed = false;
};

} // namespace orvat
