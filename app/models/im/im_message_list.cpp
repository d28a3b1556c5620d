#include "im_message_list.h"

#include <QHash>
#include <algorithm>
#include <optional>
#include <vector>

namespace orvat {

namespace {
int rank(ImMessageVisibility visibility)
{
    return visibility == ImMessageVisibility::recalled ? 1 : 0;
}

ImMessageVisibility stronger(ImMessageVisibility a, ImMessageVisibility b)
{
    return rank(a) >= rank(b) ? a : b;
}

// Combines an earlier and a later copy of one provider message.
ImMessagePtr combine(const ImMessagePtr &previous, const ImMessagePtr &current)
{
    const std::optional<ImGroupCaptureNotice> capture =
        current->captureNotice ? current->captureNotice : previous->captureNotice;
    const ImMessagePtr &base =
        rank(previous->visibility) > rank(current->visibility) ? previous : current;
    const ImMessageVisibility visibility = stronger(previous->visibility, current->visibility);

    std::optional<ImMessage> changed;
    const auto edit = [&]() -> ImMessage & {
        if (!changed)
            changed = *base;
        return *changed;
    };
    if (capture && !base->captureNotice) {
        ImMessage &m = edit();
        m.captureNotice = capture;
        m.visibility = visibility;
        m.peerRead.reset();
        m.needsReadReceipt = false;
        m.localOnly = false;
    }
    const ImMessage &result = changed ? *changed : *base;
    if (result.conversationKey.kind == ImConversationKind::c2c) {
        if (previous->peerRead == true && result.peerRead != true)
            edit().peerRead = true;
        else if (previous->peerRead == false && !result.peerRead)
            edit().peerRead = false;
    }
    if ((changed ? changed->visibility : base->visibility) != visibility)
        edit().visibility = visibility;
    return changed ? makeImMessage(std::move(*changed)) : base;
}

// An insertion-ordered map from identity to message.
class IdentityMap
{
public:
    const ImMessagePtr *find(const QString &identity) const
    {
        const auto it = m_index.constFind(identity);
        return it == m_index.constEnd() ? nullptr : &*m_entries[*it];
    }

    std::optional<ImMessagePtr> take(const QString &identity)
    {
        const auto it = m_index.find(identity);
        if (it == m_index.end())
            return std::nullopt;
        std::optional<ImMessagePtr> taken = std::move(m_entries[*it]);
        m_entries[*it].reset();
        m_index.erase(it);
        return taken;
    }

    void put(const QString &identity, ImMessagePtr message)
    {
        const auto it = m_index.constFind(identity);
        if (it != m_index.constEnd()) {
            m_entries[*it] = std::move(message);
            return;
        }
        m_index.insert(identity, m_entries.size());
        m_entries.push_back(std::move(message));
    }

    QList<ImMessagePtr> values() const
    {
        QList<ImMessagePtr> out;
        out.reserve(qsizetype(m_index.size()));
        for (const auto &entry : m_entries) {
            if (entry)
                out.append(*entry);
        }
        return out;
    }

private:
    std::vector<std::optional<ImMessagePtr>> m_entries;
    QHash<QString, std::size_t> m_index;
};
} // namespace

QString imMessageIdentity(const ImMessage &message)
{
    if (message.captureNotice)
        return message.conversationKey.value() + QStringLiteral(":capture:") +
               message.captureNotice->eventId;
    const QString id = message.providerMessageId.trimmed();
    if (!id.isEmpty())
        return id;
    const QString micros = QString::number(message.sentAt.toMSecsSinceEpoch() * 1000);
    return QStringList{message.senderImUserId, micros, imMessageKindName(message.kind),
                       message.text, message.file ? message.file->name : QString()}
        .join(QLatin1Char('|'));
}

QList<ImMessagePtr> mergeImMessages(const QList<ImMessagePtr> &existing,
                                    const QList<ImMessagePtr> &incoming,
                                    const QSet<QString> &recalledMessageIds)
{
    IdentityMap byIdentity;
    QHash<QString, QString> identityByProviderKey;
    const auto absorb = [&](ImMessagePtr message) {
        QString identity = imMessageIdentity(*message);
        if (!message->providerMessageId.isEmpty()) {
            const QString providerKey =
                message->conversationKey.value() + QLatin1Char(':') + message->providerMessageId;
            const auto earlier = identityByProviderKey.constFind(providerKey);
            if (earlier != identityByProviderKey.constEnd()) {
                if (auto previous = byIdentity.take(*earlier)) {
                    message = combine(*previous, message);
                    identity = imMessageIdentity(*message);
                }
            }
            identityByProviderKey.insert(providerKey, identity);
        }
        if (recalledMessageIds.contains(identity) ||
            recalledMessageIds.contains(message->providerMessageId))
            message = asRecalled(message);
        const ImMessagePtr *held = byIdentity.find(identity);
        if (held && rank((*held)->visibility) > rank(message->visibility))
            return;
        byIdentity.put(identity, std::move(message));
    };
    for (const ImMessagePtr &message : existing)
        absorb(message);
    for (const ImMessagePtr &message : incoming)
        absorb(message);

    QList<ImMessagePtr> merged = byIdentity.values();
    std::stable_sort(
        merged.begin(), merged.end(),
        [](const ImMessagePtr &a, const ImMessagePtr &b) { return a->sentAt < b->sentAt; });
    return merged;
}

QList<ImMessagePtr> recallImMessage(const QList<ImMessagePtr> &messages, const QString &messageId)
{
    const QString id = messageId.trimmed();
    if (id.isEmpty())
        return messages;
    return mergeImMessages(messages, {}, QSet<QString>{id});
}

} // namespace orvat
