#pragma once

#include "framework/json/json.h"

#include <QString>
#include <optional>

namespace orvat {

// The card of a shared post, creator or community as the sender saw it.
struct ImSharePreview
{
    // The content may not be summarised: only a placeholder is shown.
    bool restricted = false;
    QString title;    // at most 80 code points
    QString summary;  // at most 120 code points
    QString imageUrl; // an http(s) image address, or ""

    static ImSharePreview restrictedPlaceholder();
    // Hidden format characters become spaces, texts are trimmed and cut to
    // their limits; an image address that is not a plain http(s) address
    // (or is longer than 1024 characters) becomes "".
    static ImSharePreview publicSummary(const QString &title, const QString &summary,
                                        const QString &imageUrl);
    // `version` 1 and a known `disclosure_mode`; anything else gives nothing.
    static std::optional<ImSharePreview> tryDecode(const Json &value);

    // {"version":1,"disclosure_mode":...} and, when public, title, summary, image_url.
    OrderedJson toJson() const;

    friend bool operator==(const ImSharePreview &, const ImSharePreview &) = default;
};

// A content share card carried by a text message.
struct ImContentShare
{
    QString type;   // "post", "creator" or "community"
    QString id;     // decimal, 1 to 2^53 - 1, no leading zero
    QString origin; // exactly "https://" and a host
    std::optional<ImSharePreview> preview;

    // Type, id and origin follow their rules; the preview does not count.
    bool isValid() const;
    // A valid share from {"version":1,"type","id","origin"[,"preview"]}; a
    // bad preview is dropped, anything else wrong gives nothing.
    static std::optional<ImContentShare> tryDecode(const Json &value);

    // version, type, id, origin and the preview when there is one.
    OrderedJson toJson() const;
    ImContentShare withoutPreview() const;

    friend bool operator==(const ImContentShare &, const ImContentShare &) = default;
};

// The types a share card may name, in the service's spelling.
bool isImContentShareType(const QString &type);
// A share id: "^[1-9][0-9]{0,15}$" and at most 9007199254740991.
bool isImContentShareId(const QString &id);
// "https://" and a host: no user, port, path, query or fragment, written as
// the address parser writes the origin.
bool isImContentShareOrigin(const QString &origin);

} // namespace orvat
