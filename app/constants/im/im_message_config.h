#pragma once

#include <QHash>
#include <QString>

namespace orvat {

// The IM limits, read once from the build configuration. A missing value, one
// that is no positive integer (or, for the switch, no known word) takes its
// default; a positive integer outside its range is clamped into it.
struct ImMessageConfig
{
    bool voiceEnabled = true;         // IM_VOICE_ENABLED
    int voiceMinSeconds = 1;          // IM_VOICE_MIN_DURATION_SECONDS, 1..299
    int voiceMaxSeconds = 60;         // IM_VOICE_MAX_DURATION_SECONDS, 2..300, > min
    int cancelDistancePx = 64;        // IM_VOICE_CANCEL_DISTANCE_PX, 40..180
    int cancelRecoverDistancePx = 40; // IM_VOICE_CANCEL_RECOVER_DISTANCE_PX, 20..cancel-1
    qint64 voiceMaxBytes = 29360128;  // IM_VOICE_MAX_BYTES, 1..28 MiB
    qint64 imageMaxBytes = 29360128;  // IM_IMAGE_MAX_BYTES, 1..28 MiB
    qint64 fileMaxBytes = 104857600;  // IM_FILE_MAX_BYTES, 1..100 MiB
    int recordBitRate = 64000;        // IM_RECORD_BIT_RATE, 16000..320000
    int recordSampleRate = 16000;     // IM_RECORD_SAMPLE_RATE, 8000..48000
    int imageMaxWidth = 1920;         // IM_IMAGE_MAX_WIDTH, 320..4096
    int imageQuality = 88;            // IM_IMAGE_QUALITY, 1..100

    static ImMessageConfig fromMap(const QHash<QString, QString> &values);
    // The values this build was configured with.
    static const QHash<QString, QString> &buildValues();
    // fromMap(buildValues()), computed once.
    static const ImMessageConfig &current();

    friend bool operator==(const ImMessageConfig &, const ImMessageConfig &) = default;
};

} // namespace orvat
