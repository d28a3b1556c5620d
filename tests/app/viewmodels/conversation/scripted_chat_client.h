/*
 * Wraps a shared fake client and passes most calls straight to it, stepping in where a chat page
 * needs scripted answers. Older history pages, tracked text sends and lookups by sequence go
 * through private coroutines that still call the fake first or along the way, so its own side
 * effects and failures stay in play. Tests steer these by setting the public fields, which are
 * read while a call runs and not when the client is built. The coroutines hold a plain pointer to
 * this object, so it must outlive every task it hands out.
 */
#pragma once

#include "tests/app/services/im/fake_im_chat_client.h"

#include <QDateTime>
#include <QHash>
#include <deque>
#include <memory>
#include <optional>

namespace orvat::test {

// The fake IM client with history pages and sent texts as a chat page sees
// them: scripted older pages (with their cursors) and sends that report
// their id and answer a dated message. Everything else is the fake's.
class ScriptedChatClient final : public ImChatClient
{
public:
    // `fake` must not be null, since the forwarding calls dereference it unchecked. Ownership is
    // shared, so a test can keep its own pointer and go on scripting the fake after handing it
    // over.
    explicit ScriptedChatClient(std::shared_ptr<FakeImChatClient> fake)
        : inner(std::move(fake))
    {}

    std::shared_ptr<FakeImChatClient> inner;
    // Answered in order, then the fake's own (every message, no cursor).
    std::deque<ImHistoryPage> pages;
    // What the next send answers: this id, sent at `sentAt` (after every
    // message the tests list).
    QString nextSentId = QStringLiteral("sent-1");
    // A fixed instant, one hour past the base second, so the order of messages never depends on
    // the wall clock.
    QDateTime sentAt = QDateTime::fromSecsSinceEpoch(1717236000 + 3600, Qt::UTC);
    // The sends report their id before they finish (the IM client took them).
    bool reportsAcceptance = true;
    // What a lookup by sequence finds, by sequence (unset: the fake's own
    // answer); and the sequences each lookup asked for.
    std::optional<QHash<qint64, ImMessagePtr>> sequenced;
    // One entry for each call, noted before the fake is asked, so a lookup that fails is listed
    // too.
    QList<QList<qint64>> sequenceLookups;

    // `pages` takes no account of the key, the cursor or the limit: whichever conversation asks
    // next gets the front page.
    QCoro::Task<ImHistoryPage> loadHistoryPage(ImConversationKey key,
                                               std::optional<QString> beforeMessageId,
                                               int limit) override
    {
        return history(this, key, beforeMessageId, limit);
    }
    // The callback and the options are moved on because this wrapper has no further use for them;
    // the coroutine takes its arguments by value and so keeps them across its suspension.
    QCoro::Task<ImMessagePtr> sendTrackedText(ImConversationKey key, QString text,
                                              UpdateCallback onUpdate,
                                              ImSendOptions options) override
    {
        return sendText(this, key, text, std::move(onUpdate), std::move(options));
    }

    // Both streams are the fake's own and this class raises nothing on them, so a test that wants
    // the page to see a state or an event emits it through `inner`.
    Stream<ImConnectionState> connectionStates() const override
    {
        return inner->connectionStates();
    }
    Stream<ImEvent> events() const override { return inner->events(); }
    QCoro::Task<> initialize(ImSession session) override { return inner->initialize(session); }
    QCoro::Task<> reauthenticate(ImSession session) override
    {
        return inner->reauthenticate(session);
    }
    QCoro::Task<> resetAndLogin(ImSession session) override
    {
        return inner->resetAndLogin(session);
    }
    QCoro::Task<ImSdkLoginStatus> getLoginStatus() override { return inner->getLoginStatus(); }
    QCoro::Task<> logout() override { return inner->logout(); }
    QCoro::Task<> dispose() override { return inner->dispose(); }
    // The limit of every loadMessages, in order.
    QList<int> loadLimits;
    // The limit is noted before forwarding, so a load that fails still counts. The scripted
    // `pages` play no part here; they serve loadHistoryPage alone.
    QCoro::Task<QList<ImMessagePtr>> loadMessages(ImConversationKey key, int limit) override
    {
        loadLimits.append(limit);
        return inner->loadMessages(key, limit);
    }
    QCoro::Task<QList<ImMessagePtr>> loadGroupMessagesBySequence(ImConversationKey key,
                                                                 QList<qint64> sequences) override
    {
        return bySequence(this, key, sequences);
    }
    QCoro::Task<> markConversationRead(ImConversationKey key) override
    {
        return inner->markConversationRead(key);
    }
    // Media, image, file and voice sends keep the fake's ids and updates; `nextSentId`, `sentAt`
    // and `reportsAcceptance` shape tracked texts only.
    QCoro::Task<ImMessagePtr> sendMedia(ImConversationKey key, ImMediaDraft draft,
                                        UpdateCallback onUpdate) override
    {
        return inner->sendMedia(key, draft, onUpdate);
    }
    QCoro::Task<ImMessagePtr> sendImage(ImConversationKey key, ImBinarySource source,
                                        UpdateCallback onUpdate) override
    {
        return inner->sendImage(key, source, onUpdate);
    }
    QCoro::Task<ImMessagePtr> sendFile(ImConversationKey key, ImBinarySource source,
                                       UpdateCallback onUpdate) override
    {
        return inner->sendFile(key, source, onUpdate);
    }
    QCoro::Task<ImMessagePtr> sendVoice(ImConversationKey key, ImVoiceRecording recording) override
    {
        return inner->sendVoice(key, recording);
    }
    void setGroupReadReceiptsEnabled(QString providerGroupId, bool enabled) override
    {
        return inner->setGroupReadReceiptsEnabled(providerGroupId, enabled);
    }
    QCoro::Task<> revokeMessage(ImMessagePtr message) override
    {
        return inner->revokeMessage(message);
    }
    QCoro::Task<> deleteMessageLocally(ImMessagePtr message) override
    {
        return inner->deleteMessageLocally(message);
    }
    QCoro::Task<ImFileContent> resolveFileOpenSource(ImMessagePtr message) override
    {
        return inner->resolveFileOpenSource(message);
    }
    QCoro::Task<ImVoiceContent> resolveVoicePlaybackSource(ImMessagePtr message) override
    {
        return inner->resolveVoicePlaybackSource(message);
    }
    QCoro::Task<QList<ImGroupReadReceipt>> loadGroupReadReceipts(QStringList messageIds) override
    {
        return inner->loadGroupReadReceipts(messageIds);
    }
    QCoro::Task<> reportGroupReadReceipts(QStringList messageIds) override
    {
        return inner->reportGroupReadReceipts(messageIds);
    }
    QCoro::Task<ImGroupReadMemberPage> loadGroupReadMembers(ImMessagePtr message, QString cursor,
                                                            bool read) override
    {
        return inner->loadGroupReadMembers(message, cursor, read);
    }
    QCoro::Task<QList<ImConversation>> loadConversations() override
    {
        return inner->loadConversations();
    }
    QCoro::Task<> removeConversationFromList(ImConversationKey key) override
    {
        return inner->removeConversationFromList(key);
    }
    QCoro::Task<QHash<QString, bool>> loadConversationPinStates() override
    {
        return inner->loadConversationPinStates();
    }
    QCoro::Task<> setConversationPinned(ImConversationKey key, bool pinned) override
    {
        return inner->setConversationPinned(key, pinned);
    }
    QCoro::Task<> setC2cNotificationsEnabled(bool enabled, QString peerImUserId) override
    {
        return inner->setC2cNotificationsEnabled(enabled, peerImUserId);
    }
    QCoro::Task<ImLocalC2cCleanupResult> cleanLocalC2cBefore(ImConversationKey key,
                                                             QDateTime instant,
                                                             std::optional<QString> cursor) override
    {
        return inner->cleanLocalC2cBefore(key, instant, cursor);
    }
    QCoro::Task<ImCreatedGroup> createGroup(ImGroupCreationRequest request) override
    {
        return inner->createGroup(request);
    }
    QCoro::Task<> updateSelfProfile(std::optional<QString> avatarUrl, QString nickname) override
    {
        return inner->updateSelfProfile(avatarUrl, nickname);
    }
    std::shared_ptr<ImPresenceTransport> openPresenceTransport() override
    {
        return inner->openPresenceTransport();
    }

private:
    // With two pages queued, the first two calls answer them in order and the third answers the
    // fake's page.
    static QCoro::Task<ImHistoryPage> history(ScriptedChatClient *self, ImConversationKey key,
                                              std::optional<QString> before, int limit)
    {
        // The fake is asked even when its page will be thrown away. If it throws, the coroutine
        // ends here and the scripted page stays queued for the next try.
        ImHistoryPage fake = co_await self->inner->loadHistoryPage(key, before, limit);
        // Checked after the await, so a page queued while the fake was still busy is used by this
        // very call.
        if (self->pages.empty())
            co_return fake;
        // Copied out before pop_front, which destroys the element; a reference would dangle.
        ImHistoryPage page = self->pages.front();
        self->pages.pop_front();
        co_return page;
    }
    // Notes the request, asks the fake, then answers from `sequenced` if that is set.
    static QCoro::Task<QList<ImMessagePtr>>
    bySequence(ScriptedChatClient *self, ImConversationKey key, QList<qint64> sequences)
    {
        self->sequenceLookups.append(sequences);
        QList<ImMessagePtr> fake =
            co_await self->inner->loadGroupMessagesBySequence(key, sequences);
        // Unset and empty differ: unset gives the fake's answer, while an empty hash means that
        // nothing is found.
        if (!self->sequenced)
            co_return fake;
        QList<ImMessagePtr> found;
        // The answer follows the order asked for, and sequences without a message are left out
        // rather than returned as null. With only 3 scripted, asking for {3, 5, 3} gives the
        // message of 3 twice.
        for (const qint64 sequence : sequences) {
            if (const ImMessagePtr m = self->sequenced->value(sequence))
                found.append(m);
        }
        co_return found;
    }
    // Order matters here: the id is reported first, then the fake performs the send, and the dated
    // message is answered last.
    static QCoro::Task<ImMessagePtr> sendText(ScriptedChatClient *self, ImConversationKey key,
                                              QString text, UpdateCallback onUpdate,
                                              ImSendOptions options)
    {
        // Taken before the await, so the reported id and the answered one agree even if a test
        // sets `nextSentId` for another send meanwhile. `sentAt`, by contrast, is read after the
        // await.
        const QString id = self->nextSentId;
        // Comes before the fake's send, so a send that then fails has already shown its id to the
        // page. An empty callback is skipped, as calling it would throw.
        if (self->reportsAcceptance && onUpdate)
            onUpdate(ImMediaSendUpdate{id, std::nullopt});
        // The fake gets an empty callback so that the page hears of one id only, the scripted one,
        // and no second update from the fake.
        UpdateCallback none;
        // The fake's message is dropped, but its exception is not: a failing send leaves here and
        // no message is answered.
        co_await self->inner->sendTrackedText(key, text, std::move(none), std::move(options));
        ImMessage message;
        message.providerMessageId = id;
        message.conversationKey = key;
        message.text = text;
        message.mine = true;
        message.sentAt = self->sentAt;
        message.delivery = ImMessageDeliveryState::sent;
        co_return makeImMessage(std::move(message));
    }
};

} // namespace orvat::test
