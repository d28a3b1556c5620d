#pragma once

#include <QByteArrayView>
#include <QString>
#include <qcoro/qcorotask.h>

namespace orvat {

// The checks the IM client applies to the voice files it downloads.

// The largest voice file worth keeping (28 MiB).
inline constexpr qint64 kMaxVoiceCacheBytes = 29360128;

// The container of a voice file by its first bytes: "m4a", "amr", "wav",
// "ogg", "flac", "mp3", "aac", or "audio" when none matches.
QString voiceContainerOf(QByteArrayView head);

// True when the bytes are whole top-level MP4 boxes, end to end, with an ftyp
// of at least 8 bytes of content, a non-empty moov and a non-empty mdat.
bool isCompleteM4a(QByteArrayView bytes);

// voiceContainerOf() of the file's first 16 bytes, read off the UI thread;
// a file that cannot be read fails with MediaFileException.
QCoro::Task<QString> voiceCacheExtension(QString path);

// Whether a downloaded voice file can be played: not empty, at most 28 MiB,
// and, when it is MP4, complete. Any failure to read answers false. Read off
// the UI thread.
QCoro::Task<bool> isUsableVoiceCache(QString path);

} // namespace orvat
