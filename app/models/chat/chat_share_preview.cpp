/*
 * Turns the share resolver's answer into a card state for chat. Each check that fails falls back
 * to the unavailable preview, and only an answer that passes the status, target and disclosure
 * checks yields a card.
 */
#include "chat_share_preview.h"

#include "app/core/json/api_decoders.h"
#include "app/models/im/payload/im_content_share.h"

namespace orvat {

ChatSharePreview ChatSharePreview::fromJson(const Json &data)
{
    const Json &object = ApiDecoders::object(data);
    // Lenient on purpose of the fallback: a missing or non-text value gives an empty string, which
    // matches none of the words compared below, instead of throwing.
    const auto text = [&object](const char *key) -> QString {
        const auto it = object.find(key);
        return it != object.end() && it->is_string() ? toQString(it->get<std::string>())
                                                     : QString();
    };
    ChatSharePreview unavailable;
    if (text("status") != QLatin1String("available"))
        return unavailable;
    const auto target = object.find("app_target");
    if (target == object.end() || !target->is_object())
        return unavailable;
    const ShareTarget decoded = ShareTarget::fromJson(*target);
    if (decoded.id <= 0 || !isImContentShareType(decoded.type))
        return unavailable;

    const QString mode = text("disclosure_mode");
    // The restricted card keeps its target but drops any presentation the answer contains, so
    // details cannot reach the placeholder.
    if (mode == QLatin1String("restricted_placeholder"))
        return {ChatSharePreviewState::restricted, decoded, std::nullopt};
    const auto presentation = object.find("presentation");
    if (mode == QLatin1String("public_summary") && presentation != object.end() &&
        presentation->is_object())
        return {ChatSharePreviewState::publicSummary, decoded,
                SharePresentation::fromJson(*presentation)};
    return unavailable;
}

} // namespace orvat
