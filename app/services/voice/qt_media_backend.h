#pragma once

namespace orvat {

// Chooses Qt Multimedia's FFmpeg backend before anything of Qt Multimedia
// loads one, unless QT_MEDIA_BACKEND says otherwise: Qt 6.4's GStreamer
// default crashes creating a player where its plug-in packages are missing.
void chooseQtMediaBackend();

// Whether this machine has an audio output device (after choosing the backend).
bool hasAudioOutputDevice();

} // namespace orvat
