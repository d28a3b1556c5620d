/*
 * Writes an appearance command as the request body, taking each field's value from
 * AppearanceValues::field.
 */
#include "appearance_command.h"

namespace orvat {

bool AppearanceCommandKind::isKnown(const QString &kind)
{
    return kind == saveAppearance || kind == saveTheme || kind == restoreAppearance;
}

OrderedJson AppearanceCommand::toJson() const
{
    OrderedJson body = OrderedJson::object();
    body["operation_id"] = toStdString(operationId);
    body["expected_revision"] = expectedRevision;
    body["kind"] = toStdString(kind);
    OrderedJson mask = OrderedJson::array();
    for (const QString &name : updateMask)
        mask.push_back(toStdString(name));
    body["update_mask"] = std::move(mask);
    // Walks the known names, not the mask, so field() is never asked for an unknown one. A cleared
    // frame and an unmasked frame are both null; only update_mask tells them apart.
    for (const QString &name : AppearanceField::all()) {
        body[toStdString(name)] =
            updateMask.contains(name) ? values.field(name) : OrderedJson(nullptr);
    }
    return body;
}

} // namespace orvat
