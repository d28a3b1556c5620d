/*
 * Decodes the service's report on one bookmark group command. The state text is mapped to an enum,
 * and an included result goes through the strict snapshot decoder. An error in any of these parts
 * leaves as an exception, so no half-filled operation is returned.
 */
#include "bookmark_group_operation.h"

#include "app/core/errors/format_exception.h"
#include "app/core/json/api_decoders.h"
#include "bookmark_json_readers.h"

namespace orvat {

using namespace bookmarkjson;

BookmarkOperationState bookmarkOperationStateFromApiValue(const QString &value)
{
    if (value == QLatin1String("not_found"))
        return BookmarkOperationState::notFound;
    // Two service states share one value, so a caller cannot tell "accepted" from "processing"
    // afterwards.
    if (value == QLatin1String("accepted") || value == QLatin1String("processing"))
        return BookmarkOperationState::processing;
    if (value == QLatin1String("succeeded"))
        return BookmarkOperationState::succeeded;
    if (value == QLatin1String("rejected"))
        return BookmarkOperationState::rejected;
    if (value == QLatin1String("unknown"))
        return BookmarkOperationState::unknown;
    throw FormatException(QStringLiteral("未知的操作状态"));
}

BookmarkGroupOperation BookmarkGroupOperation::fromJson(const Json &json)
{
    const Json &object = ApiDecoders::object(json);
    BookmarkGroupOperation operation;
    operation.operationId = requiredText(object, "operation_id");
    operation.kind = optionalText(object, "kind").value_or(QString());
    const auto state = object.find("state");
    // The type is checked before get, so a missing or non-text state fails with the same message
    // as an unfamiliar word.
    if (state == object.end() || !state->is_string())
        throw FormatException(QStringLiteral("未知的操作状态"));
    operation.state = bookmarkOperationStateFromApiValue(toQString(state->get<std::string>()));
    // A result is decoded whenever one is present, whatever the state says. Success without a
    // result is accepted too, so callers must check the optional.
    const auto result = object.find("result");
    if (result != object.end() && !result->is_null())
        operation.result = BookmarkGroupsSnapshot::fromJson(*result);
    operation.errorSymbol = optionalText(object, "error_symbol");
    return operation;
}

} // namespace orvat
