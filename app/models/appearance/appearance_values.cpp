/*
 * Holds the frame, badge and theme values and maps them to and from their wire names. decode()
 * reads a set, field() gives back one value by name, and the with functions return a changed copy
 * and leave the original as it was.
 */
#include "appearance_values.h"

#include "appearance_json.h"

#include <stdexcept>

namespace orvat {

// A new field has to be added here, in isKnown(), in decode() and in field(): a name listed only
// here would make field() throw while a command that masks it is written.
QStringList AppearanceField::all()
{
    return {frameId, badgeVisible, themeId};
}

bool AppearanceField::isKnown(const QString &name)
{
    return name == frameId || name == badgeVisible || name == themeId;
}

AppearanceValues AppearanceValues::decode(const Json &json)
{
    const Json &object = appearancejson::requireObject(json);
    AppearanceValues values;
    // A missing frame or theme reads as none, just like null, but the badge has no such default
    // and its absence rejects the set.
    values.frameId = appearancejson::textOrNull(object, "frame_id", false);
    values.badgeVisible = appearancejson::requiredBool(object, "badge_visible");
    values.themeId = appearancejson::textOrNull(object, "theme_id", false);
    return values;
}

OrderedJson AppearanceValues::field(const QString &name) const
{
    // None becomes an explicit JSON null, not an empty string.
    const auto text = [](const std::optional<QString> &value) {
        return value ? OrderedJson(toStdString(*value)) : OrderedJson(nullptr);
    };
    if (name == AppearanceField::frameId)
        return text(frameId);
    if (name == AppearanceField::badgeVisible)
        return OrderedJson(badgeVisible);
    if (name == AppearanceField::themeId)
        return text(themeId);
    throw std::invalid_argument("unknown appearance field: " + name.toStdString());
}

// Passing none takes the frame off; badge and theme carry over.
AppearanceValues AppearanceValues::withFrame(std::optional<QString> id) const
{
    AppearanceValues copy = *this;
    copy.frameId = std::move(id);
    return copy;
}

AppearanceValues AppearanceValues::withTheme(std::optional<QString> id) const
{
    AppearanceValues copy = *this;
    copy.themeId = std::move(id);
    return copy;
}

AppearanceValues AppearanceValues::withBadge(bool visible) const
{
    AppearanceValues copy = *this;
    copy.badgeVisible = visible;
    return copy;
}

} // namespace orvat
