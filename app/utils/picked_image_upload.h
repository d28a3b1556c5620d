#pragma once

#include <QString>
#include <optional>

namespace orvat {

// How a picked picture goes up where only JPEG, PNG and WebP are taken (a
// group avatar, a community cover).

// The type the file declares when it is one of the three, else the one its
// name's extension gives; nothing for anything else, which is refused before
// any upload.
std::optional<QString> pickedImageUploadMimeType(const QString &pickedMimeType,
                                                 const QString &pickedName);

// The picked file's own name when it has an extension, else `stem` + "." and
// the type's extension ("jpg" for any type but PNG and WebP).
QString pickedImageUploadName(const QString &pickedName, const QString &mimeType,
                              const QString &stem);

} // namespace orvat
