#pragma once

#include "app/models/im/im_conversation_key.h"
#include "framework/async/clock.h"
#include "framework/json/json.h"
#include "framework/logging/logger.h"
#include "imsdk/model/offline_push_info.h"
#include "imsdk/model/v2tim_message.h"
#include "imsdk/model/v2tim_results.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// Traces every IM send with its offline-push description as one JSON record
// per phase ("send_start", then "send_result" or "send_exception"). The SDK
// client keeps it switched off, so it only runs the send. When on, user and
// group ids are written as "[redacted]", never in the clear, and a failing
// sink never changes the send's outcome.
class ImPushSendDiagnostics
{
public:
    using Record = OrderedJson;
    using Sink = std::function<void(const Record &record)>;
    using SendResult = V2TimValueCallback<V2TimMessage>;
    using Send = std::function<QCoro::Task<SendResult>()>;

    ImPushSendDiagnostics(bool enabled, Sink sink, std::shared_ptr<Clock> clock);

    // Switched off, writing records (if ever on) to the log under "im.push_send".
    static std::shared_ptr<ImPushSendDiagnostics> forClient(Logger logger,
                                                            std::shared_ptr<Clock> clock);

    bool enabled() const;

    // Runs `send` and returns its result; an exception of the send is rethrown unchanged.
    QCoro::Task<SendResult> trace(const QString &createdMessageId,
                                  std::optional<qint64> elementType, const ImConversationKey &key,
                                  const OfflinePushInfo &push, Send send,
                                  const QString &senderImUserId);

    // What the extension JSON of a push description says, identities redacted.
    static Record routeSummary(const std::optional<QString> &extension);

private:
    struct State;
    static QCoro::Task<SendResult> traced(std::shared_ptr<State> state, Record base, Send send);

    std::shared_ptr<State> d;
};

} // namespace orvat
