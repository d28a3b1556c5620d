/*
 * Selects the Qt Multimedia backend through the environment, and does so ahead of the device
 * query, which could load one.
 */
#include "qt_media_backend.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QtGlobal>

namespace orvat {

void chooseQtMediaBackend()
{
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

bool hasAudioOutputDevice()
{
    chooseQtMediaBackend();
    return !QMediaDevices::audioOutputs().isEmpty();
}

} // namespace orvat
