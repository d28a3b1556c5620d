/*
 * Sets an environment variable that Qt Multimedia reads when it loads its backend; a variable that
 * is set but empty is left alone.
 */
#include "media_backend.h"

#include <QtGlobal>

namespace orvat {

void ensureMediaBackend()
{
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

} // namespace orvat
