// What the app reads back from disk, where any bytes may be found (a crash
// mid-write, another version, a hand-edited profile): the post draft, the
// group creation draft, a chat message of the chat cache, the home cache, a
// display cache entry and the conversation list it keeps.
//
// Input: any bytes, read as each stored form in turn.
// Invariants:
// - nothing crashes or trips a sanitizer;
// - each reader gives its record or refuses with the error its caller
//   catches (FormatException for the drafts, ChatCacheFormatError for the
//   chat cache, JsonFormatError or CryptoException for a display entry,
//   JsonTypeError or FormatException for the conversation list), never
//   another error, which would fail the read instead of dropping the copy;
// - what was read, written again, reads the same.

#include "app/api/home/home_content_cache_json.h"
#include "app/core/errors/format_exception.h"
#include "app/models/chat_group/chat_group_creation_draft.h"
#include "app/services/chat_cache/chat_cache_errors.h"
#include "app/services/chat_cache/chat_message_codec.h"
#include "app/services/offline/conversation_snapshot_codec.h"
#include "app/services/offline/display_entry_format.h"
#include "app/stores/post/post_draft.h"
#include "framework/crypto/crypto_exception.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/share_card_codec.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <typeinfo>

using namespace orvat;

namespace {

// `read()`'s value, or nothing when it refused with one of `Refusals`.
template <typename... Refusals, typename Read>
auto readOrRefuse(const char *reader, Read &&read) -> std::optional<std::invoke_result_t<Read &>>
{
    try {
        return read();
    } catch (const std::exception &e) {
        if ((dynamic_cast<const Refusals *>(&e) || ...))
            return std::nullopt;
        fuzz::fail(std::string(reader) + " refuses only as its caller expects, not with " +
                   typeid(e).name() + ": " + e.what());
    }
}

void checkPostDraft(const QByteArray &text)
{
    const auto draft = readOrRefuse<FormatException, JsonFormatError>(
        "the post draft", [&] { return PostDraft::fromJson(parseOrderedJson(text)); });
    if (!draft)
        return;
    const auto again = readOrRefuse<FormatException, JsonFormatError>("the post draft rewritten", [&] {
        return PostDraft::fromJson(parseOrderedJson(toJsonBytes(draft->toJson())));
    });
    fuzz::check(again == draft, "a post draft written again reads the same");
}

void checkGroupCreationDraft(const std::optional<Json> &json)
{
    if (!json)
        return;
    const auto draft = readOrRefuse<FormatException>(
        "the group creation draft", [&] { return ChatGroupCreationDraft::fromJson(*json); });
    if (!draft)
        return;
    const auto again = readOrRefuse<FormatException>("the group creation draft rewritten", [&] {
        return ChatGroupCreationDraft::fromJson(parseJson(toJsonBytes(draft->toJson())));
    });
    fuzz::check(again == draft, "a group creation draft written again reads the same");
}

void checkChatCacheMessage(const std::optional<Json> &json)
{
    if (!json)
        return;
    const ChatMessageCodec codec(fuzz::shareCardCodec());
    const auto message = readOrRefuse<ChatCacheFormatError>(
        "the chat cache's message", [&] { return codec.decode(*json); });
    if (!message)
        return;
    const QByteArray stored = codec.encode(**message);
    const auto again = readOrRefuse<ChatCacheFormatError>(
        "the chat cache's message rewritten", [&] { return codec.decode(parseJson(stored)); });
    fuzz::check(again && codec.encode(**again) == stored,
                "a cached message written again reads the same");
}

void checkHomeCache(const std::optional<Json> &json)
{
    if (!json)
        return;
    // Its store drops the copy on any error.
    std::optional<HomeContent> content;
    try {
        content = homeContentFromCacheJson(*json);
    } catch (const std::exception &) {
        return;
    }
    const Json written = parseJson(toJsonBytes(homeContentToCacheJson(*content)));
    fuzz::check(homeContentFromCacheJson(written) == *content,
                "a cached home written again reads the same");
}

void checkDisplayEntry(const QByteArray &text)
{
    static const QByteArray key(32, 'k');
    readOrRefuse<JsonFormatError, CryptoException>("a display entry's box", [&] {
        return DisplayEntryFormat::open(key, QString::fromUtf8(text), QByteArrayLiteral("scope"));
    });
    const auto contents = readOrRefuse<JsonFormatError>(
        "a display entry", [&] { return DisplayEntryFormat::parse(text); });
    if (!contents)
        return;
    const QByteArray written =
        DisplayEntryFormat::plaintext(contents->saved, toJsonBytes(contents->data));
    const auto again = readOrRefuse<JsonFormatError>(
        "a display entry rewritten", [&] { return DisplayEntryFormat::parse(written); });
    fuzz::check(again && again->saved == contents->saved && again->data == contents->data,
                "a display entry written again reads the same");
}

void checkConversationSnapshot(const std::optional<Json> &json)
{
    if (!json)
        return;
    const auto conversations = readOrRefuse<JsonTypeError, FormatException>(
        "the conversation list", [&] { return decodeConversationSnapshot(*json); });
    if (!conversations)
        return;
    const Json written = parseJson(toJsonBytes(encodeConversationSnapshot(*conversations)));
    const auto again = readOrRefuse<JsonTypeError, FormatException>(
        "the conversation list rewritten", [&] { return decodeConversationSnapshot(written); });
    fuzz::check(again == conversations, "a conversation list written again reads the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<Json> json = tryParseJson(text);
    checkPostDraft(text);
    checkGroupCreationDraft(json);
    checkChatCacheMessage(json);
    checkHomeCache(json);
    checkDisplayEntry(text);
    checkConversationSnapshot(json);
    return 0;
}
