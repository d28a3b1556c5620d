/*
 * Fetches saved conversation preferences one page at a time and checks each page against the
 * cursor it was asked with. fetch validates the cursor, `request` sends the query, and decodePage
 * checks the page's shape, then its items, then their order, and last whether the next cursor fits
 * them. One broken rule refuses the whole page, so a caller never sees part of it.
 */
#include "network_conversation_preference_repository.h"

#include "app/core/json/api_decoders.h"
#include "app/utils/argument_error.h"

namespace orvat {

namespace {
// Both are positive decimals without leading zeros, so the longer is larger
// and equal lengths compare as texts.
bool greaterId(const QString &a, const QString &b)
{
    // "10" against "9": sizes 2 and 1 make "10" the greater, where a plain text comparison would
    // choose "9".
    if (a.size() != b.size())
        return a.size() > b.size();
    return a > b;
}

[[noreturn]] void refuse(const char *message)
{
    throw FormatException(QString::fromUtf8(message));
}
} // namespace

NetworkConversationPreferenceRepository::NetworkConversationPreferenceRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<CursorPage<ConversationPreferenceSnapshot>>
NetworkConversationPreferenceRepository::fetch(std::optional<QString> cursor,
                                               ConversationPreferenceType type)
{
    // fetch is not a coroutine itself, so this throws during the call and not when the task is
    // awaited.
    if (cursor && !isPositiveDecimalId(*cursor))
        throw ArgumentError(*cursor, QStringLiteral("cursor"), QStringLiteral("必须为正整数"));
    return request(m_client, std::move(cursor), type);
}

// Static with parameters by value, so a suspended request depends neither on the repository nor on
// the caller's variables.
QCoro::Task<CursorPage<ConversationPreferenceSnapshot>>
NetworkConversationPreferenceRepository::request(std::shared_ptr<NetworkClient> client,
                                                 std::optional<QString> cursor,
                                                 ConversationPreferenceType type)
{
    RequestArgs args;
    args.queryParameters = nlohmann::json::object();
    args.queryParameters["conversation_type"] = conversationPreferenceWireValue(type).toStdString();
    if (cursor)
        args.queryParameters["cursor"] = cursor->toStdString();
    args.queryParameters["limit"] = PageLimit;
    // Captures the cursor by copy, since decodePage needs it to check where the page starts.
    const auto decode = [cursor, type](const nlohmann::json &data) {
        return decodePage(data, cursor, type);
    };
    co_return co_await client->get(QStringLiteral("/me/conversation-preferences"), decode,
                                   std::move(args));
}

CursorPage<ConversationPreferenceSnapshot>
NetworkConversationPreferenceRepository::decodePage(const nlohmann::json &data,
                                                    const std::optional<QString> &cursor,
                                                    ConversationPreferenceType type)
{
    const auto &object = ApiDecoders::object(data);
    const auto items = object.find("items");
    const auto hasMore = object.find("has_more");
    const auto next = object.find("next_cursor");
    const bool nextWellFormed =
        next == object.end() || next->is_null() ||
        (next->is_string() &&
         isPositiveDecimalId(QString::fromStdString(next->get<std::string>())));
    if (items == object.end() || !items->is_array() || items->size() > PageLimit ||
        hasMore == object.end() || !hasMore->is_boolean() || !nextWellFormed)
        refuse("会话偏好分页格式错误");

    CursorPage<ConversationPreferenceSnapshot> page;
    for (const auto &item : *items)
        page.items.append(
            ConversationPreferenceSnapshot::fromJson(ApiDecoders::object(item), type));

    // Without a cursor the floor is "0", which every valid id exceeds. After cursor "20", ids
    // "21", "35" pass, while "20" or a repeated "21" is refused. greaterId can be used because
    // fromJson has already proven each id a positive decimal.
    QString floor = cursor.value_or(QStringLiteral("0"));
    for (const ConversationPreferenceSnapshot &snapshot : page.items) {
        if (!greaterId(snapshot.id, floor))
            refuse("会话偏好分页未按游标递增");
        floor = snapshot.id;
    }

    page.hasMore = hasMore->get<bool>();
    if (next != object.end() && next->is_string())
        page.nextCursor = QString::fromStdString(next->get<std::string>());
    // With more to come, the next cursor must be the last item's id: items ending in "35" need
    // "35", and an empty page is refused before last() is reached. On the final page there must be
    // no cursor at all. A caller that follows the cursors therefore always moves forward.
    const bool cursorAgrees = page.hasMore
                                  ? !page.items.isEmpty() && page.nextCursor == page.items.last().id
                                  : !page.nextCursor;
    if (!cursorAgrees)
        refuse("会话偏好分页游标不完整");
    return page;
}

} // namespace orvat
