/*
 * Wraps a message send in JSON trace records and passes its result or exception through. When
 * switched off, trace returns the bare send; otherwise it builds a base record of sender,
 * conversation and push route, and traced copies that base for each phase around the awaited send.
 * The switch, sink, clock and counter sit in a shared State that the running coroutine also holds,
 * so a send can outlive the diagnostics object. User and group ids go through personIdentity,
 * while message ids go through messageIdentity and normally stay readable.
 */
#include "im_push_send_diagnostics.h"

#include "framework/time/iso_date_time.h"

#include <algorithm>

namespace orvat {

namespace {
constexpr qsizetype kLongestIdentity = 256;
// Counted in UTF-16 code units, not bytes. A longer extension is reported as invalid without being
// parsed.
constexpr qsizetype kLongestExtension = 4096;

// These two repeat the defaults of ImOfflinePushSpec. A title or description equal to them is
// written as it is, and any other is redacted, so a change to the defaults there must be made here
// too or the records lose the text.
const QString kTitle = QStringLiteral("Sorv");
const QString kDescription = QStringLiteral("你收到一条新消息");

bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// A message id as it is (when sane); null when absent or empty.
OrderedJson messageIdentity(const std::optional<QString> &value)
{
    if (!value || value->isEmpty())
        return nullptr;
    // An over-long id or one with control characters is replaced as a whole, not cut short, so the
    // record never shows a partial id that looks real.
    if (value->size() > kLongestIdentity || hasControlCharacter(*value))
        return Logger::redacted().toStdString();
    return value->toStdString();
}

// A user or group id is never written in the clear; null when absent or empty.
OrderedJson personIdentity(const std::optional<QString> &value)
{
    if (!value || value->isEmpty())
        return nullptr;
    return Logger::redacted().toStdString();
}

// An absent value becomes JSON null, so the field is still there in the record.
template <typename T> OrderedJson orNull(const std::optional<T> &value)
{
    return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

OrderedJson status(const char *text)
{
    OrderedJson out = OrderedJson::object();
    out["status"] = text;
    return out;
}
} // namespace

struct ImPushSendDiagnostics::State
{
    bool enabled = false;
    Sink sink;
    std::shared_ptr<Clock> clock;
    qint64 counter = 0;

    // Takes the record by value and stamps it at the moment of writing, so the start and result
    // records of one send show how long it took. An empty sink drops the record.
    void write(Record record) const
    {
        record["timestamp"] = IsoDateTime::formatUtc(clock->nowUtc()).toStdString();
        try {
            if (sink)
                sink(record);
        } catch (...) {
            // Diagnostics must never break the send they describe.
        }
    }
};

ImPushSendDiagnostics::ImPushSendDiagnostics(bool enabled, Sink sink, std::shared_ptr<Clock> clock)
    : d(std::make_shared<State>())
{
    d->enabled = enabled;
    d->sink = std::move(sink);
    d->clock = std::move(clock);
}

std::shared_ptr<ImPushSendDiagnostics>
ImPushSendDiagnostics::forClient(Logger logger, std::shared_ptr<Clock> clock)
{
    // The logger is captured by value, so the sink does not depend on the caller's copy staying
    // alive.
    Sink sink = [logger](const Record &record) {
        logger.log(QStringLiteral("im.push_send"), QString::fromUtf8(toJsonBytes(record)));
    };
    return std::make_shared<ImPushSendDiagnostics>(false, std::move(sink), std::move(clock));
}

bool ImPushSendDiagnostics::enabled() const
{
    return d->enabled;
}

QCoro::Task<ImPushSendDiagnostics::SendResult>
ImPushSendDiagnostics::trace(const QString &createdMessageId, std::optional<qint64> elementType,
                             const ImConversationKey &key, const OfflinePushInfo &push, Send send,
                             const QString &senderImUserId)
{
    // This function is not a coroutine: the send's own task goes straight back, no record is built
    // and the counter stays put.
    if (!d->enabled)
        return send();

    Record route = routeSummary(push.ext);
    Record offlinePush = Record::object();
    offlinePush["disable_push"] = push.disablePush;
    offlinePush["title"] = (push.title == kTitle ? kTitle : Logger::redacted()).toStdString();
    offlinePush["description"] =
        (push.desc == kDescription ? kDescription : Logger::redacted()).toStdString();
    offlinePush["ios_push_type"] = orNull(push.iOSPushType);
    offlinePush["ios_background_notification"] = orNull(push.enableIOSBackgroundNotification);
    offlinePush["route"] = std::move(route);

    Record base = Record::object();
    // The same value goes into both records of a send and ties them together. The counter keeps
    // sends apart that start in the same microsecond: 5000-1, then 5000-2.
    base["correlation"] =
        QStringLiteral("%1-%2").arg(d->clock->epochMicros()).arg(++d->counter).toStdString();
    base["sender_im_user_id"] = personIdentity(senderImUserId);
    base["conversation_kind"] = imConversationKindName(key.kind).toStdString();
    // Only one of the two fields is present, depending on the conversation kind.
    if (key.kind == ImConversationKind::c2c)
        base["recipient_im_user_id"] = personIdentity(key.targetId);
    else
        base["provider_group_id"] = personIdentity(key.targetId);
    base["element_type"] = orNull(elementType);
    base["created_message_id"] = messageIdentity(createdMessageId);
    base["online_user_only"] = false;
    base["offline_push"] = std::move(offlinePush);
    // The reference parameters have all been read by now. traced takes its arguments by value
    // because a coroutine can still be suspended after those references have died.
    return traced(d, std::move(base), std::move(send));
}

QCoro::Task<ImPushSendDiagnostics::SendResult>
ImPushSendDiagnostics::traced(std::shared_ptr<State> state, Record base, Send send)
{
    // Each phase works on a copy, so fields of one phase do not leak into the next.
    Record start = base;
    start["phase"] = "send_start";
    state->write(std::move(start));
    // Filled inside the try but used after it, so the result record is written outside the catch
    // and trouble there is not recorded as a send_exception.
    std::optional<SendResult> result;
    try {
        result = co_await send();
    } catch (...) {
        Record failed = base;
        failed["phase"] = "send_exception";
        state->write(std::move(failed));
        throw;
    }
    Record done = base;
    done["phase"] = "send_result";
    // A failure the SDK reports by code is not an exception: it ends up here as a send_result
    // carrying that code.
    done["sdk_code"] = result->code;
    // An empty description stays empty, so the record still tells whether the SDK gave any text.
    done["sdk_desc"] = result->desc.isEmpty() ? std::string() : Logger::redacted().toStdString();
    // Null both when no message came back and when it has no id; has_message below tells the two
    // apart.
    done["message_id"] = messageIdentity(result->data ? result->data->msgID() : std::nullopt);
    done["has_message"] = result->data.has_value();
    state->write(std::move(done));
    co_return *result;
}

// Gives one of four statuses. Empty input is absent; over-long text, broken JSON or a malformed
// conversation is invalid; another type is unsupported; the rest is parsed. For example,
// {"type":"x"} is unsupported, while {"type":"im.conversation"} without a conversation is invalid.
ImPushSendDiagnostics::Record
ImPushSendDiagnostics::routeSummary(const std::optional<QString> &extension)
{
    if (!extension || extension->isEmpty())
        return status("absent");
    if (extension->size() > kLongestExtension)
        return status("invalid");
    const auto parsed = tryParseJson(extension->toUtf8());
    if (!parsed)
        return status("invalid");
    const Json &json = *parsed;
    // The lookup by key is made only on an object; for other JSON, end() stands in and the check
    // below gives unsupported.
    const auto type = json.is_object() ? json.find("type") : json.end();
    if (!json.is_object() || type == json.end() || *type != "im.conversation")
        return status("unsupported");
    const auto conversation = json.find("conversation");
    if (conversation == json.end() || !conversation->is_object())
        return status("invalid");
    const auto kind = conversation->find("kind");
    if (kind == conversation->end() || (*kind != "c2c" && *kind != "group"))
        return status("invalid");

    // A missing or non-string id becomes null instead of failing the whole summary, so a version-1
    // extension, which names no recipient, is still parsed.
    const auto textOf = [](const Json &object, const char *key) -> OrderedJson {
        const auto it = object.find(key);
        if (it == object.end() || !it->is_string())
            return nullptr;
        return personIdentity(QString::fromStdString(it->get<std::string>()));
    };
    const auto version = json.find("v");
    Record summary = status("parsed");
    // A version that is missing or not an integer is shown as null and does not change the status.
    summary["version"] =
        version != json.end() && version->is_number_integer() ? OrderedJson(*version) : nullptr;
    summary["type"] = "im.conversation";
    summary["kind"] = kind->get<std::string>();
    summary["provider_target_id"] = textOf(*conversation, "provider_target_id");
    summary["recipient_im_user_id"] = textOf(json, "recipient_im_user_id");
    return summary;
}

} // namespace orvat
