/*
 * Decides whether a draft has an uploaded avatar and writes the draft as JSON for storage.
 * Interests are left out of it.
 */
#include "onboarding_draft.h"

namespace orvat {

namespace {

OrderedJson textOrNull(const std::optional<QString> &text)
{
    // An empty text stays an empty string; only an absent one becomes null. Both branches name
    // OrderedJson so that the conditional has one type.
    return text ? OrderedJson(toStdString(*text)) : OrderedJson(nullptr);
}

bool nonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

bool OnboardingDraft::hasUploadedAvatar() const
{
    // The id and the address are both needed; one alone, or an empty one, does not count as
    // uploaded.
    return nonEmpty(avatarAssetId) && nonEmpty(avatarUrl);
}

OrderedJson OnboardingDraft::toStoredJson() const
{
    OrderedJson json = OrderedJson::object();
    json["default_avatar_id"] = textOrNull(defaultAvatarId);
    // A built-in avatar is read from the application again; only a picked
    // image travels as bytes.
    if (!defaultAvatarId && avatarBytes)
        json["bytes"] = avatarBytes->toBase64().toStdString();
    else
        json["bytes"] = nullptr;
    json["nickname"] = textOrNull(nickname);
    json["file_name"] = textOrNull(fileName);
    json["mime_type"] = textOrNull(mimeType);
    json["asset_id"] = textOrNull(avatarAssetId);
    json["url"] = textOrNull(avatarUrl);
    return json;
}

} // namespace orvat
