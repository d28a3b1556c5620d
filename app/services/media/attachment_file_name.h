#pragma once

#include <QByteArray>
#include <QString>

namespace orvat {

// A received name made safe to suggest in a save dialog: path separators,
// characters other desktops reserve, control characters and bidirectional
// overrides become "_"; the result is trimmed, a name that would mean nothing
// (empty, ".", "..") becomes "附件", and an over-long name is shortened to fit
// one file-system name, keeping its extension.
QString attachmentFileName(const QString &name);

// The extension of image bytes by their signature: "jpg", "png", "gif" or
// "webp". Throws AttachmentFormatException for anything else.
QString imageFileExtension(const QByteArray &bytes);

// attachmentFileName(name) with its last extension replaced by the one the
// bytes really have (imageFileExtension).
QString chatImageFileName(const QByteArray &bytes, const QString &name);

} // namespace orvat
