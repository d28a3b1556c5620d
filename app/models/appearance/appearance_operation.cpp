/*
 * Decodes the service's record of a command, checking state before kind because the state decides
 * whether a kind may be missing. A present result goes through the strict snapshot decoder, whose
 * failure rejects the operation as well.
 */
#include "appearance_operation.h"

#include "appearance_command.h"
#include "appearance_json.h"

namespace orvat {

AppearanceOperation AppearanceOperation::decode(const Json &json)
{
    const Json &object = appearancejson::requireObject(json);
    AppearanceOperation operation;
    operation.operationId = appearancejson::requiredText(object, "operation_id");
    operation.state = appearancejson::requiredText(object, "state");
    static const QStringList states{received, accepted, processing, succeeded,
                                    rejected, notFound, unknown};
    if (!states.contains(operation.state))
        appearancejson::fail();
    const bool mayLackKind = operation.state == notFound || operation.state == unknown;
    operation.kind = appearancejson::textOrNull(object, "kind", false);
    if (!operation.kind && !mayLackKind)
        appearancejson::fail();
    // The exemption covers only absence: a "not_found" record that does carry a kind must still
    // carry a known one.
    if (operation.kind && !AppearanceCommandKind::isKnown(*operation.kind))
        appearancejson::fail();
    // Not tied to the state: "succeeded" without a result decodes too, so readers must test the
    // optional.
    const auto result = object.find("result");
    if (result != object.end() && !result->is_null())
        operation.result = AppearanceSnapshot::decode(*result);
    operation.errorSymbol = appearancejson::textOrNull(object, "error_symbol", false);
    return operation;
}

} // namespace orvat
