#pragma once

namespace orvat {

// Chooses Qt Multimedia's FFmpeg backend before anything loads one, unless the
// user chose through QT_MEDIA_BACKEND. Qt 6.4 defaults to GStreamer, which
// crashes creating a player when the GStreamer plug-in packages are missing;
// FFmpeg's libraries come with Qt Multimedia itself. Call before the first use
// of any multimedia class.
void ensureMediaBackend();

} // namespace orvat
