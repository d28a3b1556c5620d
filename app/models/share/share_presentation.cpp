/*
 * Fills a share's preview card from JSON, with a default for each field that is missing.
 */
#include "share_presentation.h"

#include "share_json_text.h"

namespace orvat {

using sharejson::plainText;

QString SharePresentation::defaultTitle()
{
    return QStringLiteral("Sorvane 分享");
}

SharePresentation SharePresentation::fromJson(const Json &json)
{
    SharePresentation p;
    // Only an absent or null title takes the default; an empty string from the service stays
    // empty.
    p.title = plainText(json, "title").value_or(defaultTitle());
    p.summary = plainText(json, "summary").value_or(QString());
    p.imageUrl = plainText(json, "image_url").value_or(QString());
    p.avatarUrl = plainText(json, "avatar_url").value_or(QString());
    p.authorName = plainText(json, "author_name").value_or(QString());
    // plainText makes this check itself, but find is called directly here and needs it first.
    if (json.is_object()) {
        if (const auto it = json.find("metrics"); it != json.end() && it->is_object()) {
            for (auto entry = it->begin(); entry != it->end(); ++entry) {
                // A null metric keeps its key and is stored as 0: "like_count": "12" with
                // "post_count": null gives 12 and 0.
                const auto text =
                    entry->is_null() ? std::nullopt : std::optional(jsonValueText(*entry));
                p.metrics.insert(toQString(entry.key()), sharejson::integerOrZero(text));
            }
        }
    }
    return p;
}

} // namespace orvat
