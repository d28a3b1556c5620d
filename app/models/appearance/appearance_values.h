#pragma once

#include "framework/json/json.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace orvat {

// The three wire names of the appearance fields, in the service's order.
namespace AppearanceField {
inline const QString frameId = QStringLiteral("frame_id");
inline const QString badgeVisible = QStringLiteral("badge_visible");
inline const QString themeId = QStringLiteral("theme_id");
QStringList all();
bool isKnown(const QString &name);
} // namespace AppearanceField

// One set of frame, badge and theme: what a user chose or what is in force.
struct AppearanceValues
{
    std::optional<QString> frameId; // none: no frame
    bool badgeVisible = false;
    std::optional<QString> themeId; // none and "default": the default theme

    // Strict; throws the appearance decode failure.
    static AppearanceValues decode(const Json &json);

    // The value of a wire field as JSON; an unknown name is a programming
    // error (std::invalid_argument).
    OrderedJson field(const QString &name) const;
    AppearanceValues withFrame(std::optional<QString> id) const;
    AppearanceValues withTheme(std::optional<QString> id) const;
    AppearanceValues withBadge(bool visible) const;

    friend bool operator==(const AppearanceValues &, const AppearanceValues &) = default;
};

} // namespace orvat
