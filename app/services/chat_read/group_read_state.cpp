/*
 * Keeps the read counts of one group's messages and runs the batched calls that report others'
 * messages and ask counts for the viewer's own. The changing state sits in a shared block that a
 * running sync co-owns, so after an await it can still read the disposed flag when the object
 * itself is gone. Receipts handed to apply and those answered to a query pass the same filter. An
 * id is marked as reported or queried only after the call for its batch succeeded, so the next
 * sync picks up a failed batch again.
 */
#include "group_read_state.h"

namespace orvat {

// Owned jointly by the object and each running sync, so `disposed` can still be read after the
// object is destroyed.
struct GroupReadState::Data
{
    Receipts receipts;
    QSet<QString> reported;
    QSet<QString> queried;
    bool disposed = false;
};

bool isGroupReadReceiptEligible(const ImMessage &message, const QString &groupImId)
{
    return message.conversationKey.kind == ImConversationKind::group &&
           message.conversationKey.targetId == groupImId && message.needsReadReceipt &&
           message.delivery == ImMessageDeliveryState::sent &&
           message.visibility == ImMessageVisibility::normal &&
           message.isOrdinaryRecallableKind() && !message.providerMessageId.trimmed().isEmpty();
}

GroupReadState::GroupReadState(QString groupImId, QObject *parent)
    : QObject(parent)
    , m_groupImId(std::move(groupImId))
    , m_data(std::make_shared<Data>())
{}

GroupReadState::~GroupReadState()
{
    // A sync still running sees this and never touches the object again.
    m_data->disposed = true;
}

const GroupReadState::Receipts &GroupReadState::value() const
{
    return m_data->receipts;
}

std::optional<ImGroupReadReceipt> GroupReadState::receiptFor(const QString &providerMessageId) const
{
    const auto found = m_data->receipts.constFind(providerMessageId);
    if (found == m_data->receipts.cend())
        return std::nullopt;
    return *found;
}

const QSet<QString> &GroupReadState::reportedIds() const
{
    return m_data->reported;
}

const QSet<QString> &GroupReadState::queriedIds() const
{
    return m_data->queried;
}

void GroupReadState::apply(const ImGroupReadReceipt &receipt)
{
    if (m_data->disposed || receipt.groupId != m_groupImId ||
        receipt.providerMessageId.trimmed().isEmpty() || receipt.readCount < 0 ||
        receipt.unreadCount < 0) {
        return;
    }
    const auto held = m_data->receipts.constFind(receipt.providerMessageId);
    if (held != m_data->receipts.cend()) {
        // With 3 read and 5 unread held, a receipt of 2 read is dropped as outdated, 3 read and 4
        // unread is taken because the unread count moved, and 3 and 5 again emits nothing.
        if (receipt.readCount < held->readCount)
            return;
        if (receipt.readCount == held->readCount && receipt.unreadCount == held->unreadCount)
            return;
    }
    // A fresh map, so a holder of the previous value keeps what it saw.
    Receipts next = m_data->receipts;
    next.insert(receipt.providerMessageId, receipt);
    m_data->receipts = std::move(next);
    emit changed();
}

void GroupReadState::invalidateQueries()
{
    if (m_data->disposed)
        return;
    // The receipts stay, so counts already held remain available until new answers replace them.
    m_data->queried.clear();
}

void GroupReadState::dispose()
{
    m_data->disposed = true;
}

bool GroupReadState::isDisposed() const
{
    return m_data->disposed;
}

QCoro::Task<bool> GroupReadState::sync(IsActive isActive, QList<ImMessagePtr> messages,
                                       LoadReceipts load, ReportReceipts report)
{
    // Passing m_data by value gives the coroutine its own share of the state; `this` alone would
    // dangle if the object went during an await.
    return runSync(m_data, this, std::move(isActive), std::move(messages), std::move(load),
                   std::move(report));
}

QCoro::Task<bool> GroupReadState::sync(IsActive isActive, QList<ImMessagePtr> messages,
                                       std::shared_ptr<ImGroupReadReceiptClient> client)
{
    // Both lambdas hold the client, and the coroutine's frame holds the lambdas, so the client
    // lives until the sync ends.
    LoadReceipts load = [client](QStringList ids) {
        return client->loadGroupReadReceipts(std::move(ids));
    };
    ReportReceipts report = [client](QStringList ids) {
        return client->reportGroupReadReceipts(std::move(ids));
    };
    return sync(std::move(isActive), std::move(messages), std::move(load), std::move(report));
}

namespace {

QList<QStringList> batchesOf(const QStringList &ids, int size)
{
    QList<QStringList> batches;
    // 45 ids with size 20 give batches of 20, 20 and 5, as mid() stops at the end of the list. No
    // ids give no batches, hence no call.
    for (qsizetype start = 0; start < ids.size(); start += size)
        batches.append(ids.mid(start, size));
    return batches;
}

bool isLive(const GroupReadState::IsActive &isActive, bool disposed)
{
    // An empty `isActive` counts as inactive, and after disposal the caller's function is not
    // called at all.
    return !disposed && isActive && isActive();
}

} // namespace

QCoro::Task<bool> GroupReadState::runSync(std::shared_ptr<Data> data, GroupReadState *owner,
                                          IsActive isActive, QList<ImMessagePtr> messages,
                                          LoadReceipts load, ReportReceipts report)
{
    // `owner` is alive for as long as `data` is not disposed.
    if (!isLive(isActive, data->disposed))
        co_return false;

    const QString groupImId = owner->m_groupImId;
    QStringList toReport;
    QStringList toQuery;
    QSet<QString> seen;
    for (const ImMessagePtr &message : std::as_const(messages)) {
        if (!message || !isGroupReadReceiptEligible(*message, groupImId))
            continue;
        const QString &id = message->providerMessageId;
        // A message listed twice is handled once, so no batch carries the same id twice.
        if (seen.contains(id))
            continue;
        seen.insert(id);
        if (message->mine) {
            if (!data->queried.contains(id))
                toQuery.append(id);
        } else if (!data->reported.contains(id)) {
            toReport.append(id);
        }
    }

    bool failed = false;
    const QList<QStringList> reportBatches = batchesOf(toReport, kBatchSize);
    for (const QStringList &batch : reportBatches) {
        if (!isLive(isActive, data->disposed))
            co_return false;
        bool reported = true;
        try {
            co_await report(batch);
        } catch (...) {
            reported = false;
        }
        // The object may have been disposed while the report ran. Leaving here keeps the batch
        // unmarked even if its call went through.
        if (!isLive(isActive, data->disposed))
            co_return false;
        // The first failed batch ends the reporting, and its ids stay unmarked. The queries below
        // still run; the failure only turns the final answer to false.
        if (!reported) {
            failed = true;
            break;
        }
        for (const QString &id : batch)
            data->reported.insert(id);
    }

    const QList<QStringList> queryBatches = batchesOf(toQuery, kBatchSize);
    for (const QStringList &batch : queryBatches) {
        if (!isLive(isActive, data->disposed))
            co_return false;
        std::optional<QList<ImGroupReadReceipt>> answered;
        try {
            answered = co_await load(batch);
        } catch (...) {
            answered.reset();
        }
        // This test has to come before `owner` is used again, because the object may have been
        // destroyed during the await.
        if (!isLive(isActive, data->disposed) || !answered)
            co_return false;
        for (const ImGroupReadReceipt &receipt : std::as_const(*answered)) {
            // Answers for ids that were not asked in this batch are left out.
            if (batch.contains(receipt.providerMessageId))
                owner->apply(receipt);
        }
        // Marks the whole batch, also ids the answer held no receipt for, so they are not asked
        // again before invalidateQueries().
        for (const QString &id : batch)
            data->queried.insert(id);
    }
    co_return !failed;
}

} // namespace orvat
