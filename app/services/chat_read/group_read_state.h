#pragma once

#include "app/api/im/im_chat_client.h"
#include "app/models/im/im_event.h"
#include "app/models/im/im_message.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// Whether `message` takes part in the read receipts of group `groupImId`: a
// sent, normal, ordinary message of that group, with an id, that asks for them.
bool isGroupReadReceiptEligible(const ImMessage &message, const QString &groupImId);

// Read counts of one group conversation's messages, and which messages this
// page has already reported as read or asked counts for, so scrolling through
// history never repeats a call.
class GroupReadState : public QObject
{
    Q_OBJECT

public:
    using Receipts = QHash<QString, ImGroupReadReceipt>;
    using IsActive = std::function<bool()>;
    using LoadReceipts = std::function<QCoro::Task<QList<ImGroupReadReceipt>>(QStringList)>;
    using ReportReceipts = std::function<QCoro::Task<>(QStringList)>;

    static constexpr int kBatchSize = 20;

    explicit GroupReadState(QString groupImId, QObject *parent = nullptr);
    ~GroupReadState() override;

    const QString &groupImId() const { return m_groupImId; }
    // Provider message id -> latest receipt; a new map on every change.
    const Receipts &value() const;
    std::optional<ImGroupReadReceipt> receiptFor(const QString &providerMessageId) const;
    const QSet<QString> &reportedIds() const;
    const QSet<QString> &queriedIds() const;

    // Reports the others' eligible messages as read and asks the counts of the
    // viewer's own, 20 ids a call. Stops with false once disposed or no longer
    // `isActive`; a failed report still lets the counts be asked, a failed
    // query ends it. True when everything went through.
    QCoro::Task<bool> sync(IsActive isActive, QList<ImMessagePtr> messages, LoadReceipts load,
                           ReportReceipts report);
    QCoro::Task<bool> sync(IsActive isActive, QList<ImMessagePtr> messages,
                           std::shared_ptr<ImGroupReadReceiptClient> client);

    // Takes a receipt of this group unless it lowers the read count or
    // changes nothing.
    void apply(const ImGroupReadReceipt &receipt);
    // The next sync asks the counts of every own message again.
    void invalidateQueries();
    void dispose();
    bool isDisposed() const;

signals:
    void changed();

private:
    struct Data;
    static QCoro::Task<bool> runSync(std::shared_ptr<Data> data, GroupReadState *owner,
                                     IsActive isActive, QList<ImMessagePtr> messages,
                                     LoadReceipts load, ReportReceipts report);

    QString m_groupImId;
    std::shared_ptr<Data> m_data;
};

} // namespace orvat
