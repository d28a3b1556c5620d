#pragma once

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

namespace orvat {

// Reads a file of at most `maxBytes` off the UI thread. Throws
// AttachmentStateException ("图片超过保存大小限制") when it is larger and
// MediaFileException when it cannot be read.
QCoro::Task<QByteArray> readAttachmentFile(QString path, qint64 maxBytes);

// Writes a received file off the UI thread, all or nothing: a failed write
// leaves any earlier file at `path` untouched and no partial file behind. The
// file is readable and writable as the umask allows and never executable.
// Throws MediaFileException.
QCoro::Task<> writeReceivedFile(QString path, QByteArray bytes);

} // namespace orvat
