/*
 * Turns a map of setting strings into an ImMessageConfig whose numbers stay inside fixed ranges. A
 * number passes through positiveInteger, which parses it, and ranged, which supplies the default
 * and clamps; the switch passes through flag. fromMap fills the fields in order because some
 * bounds are computed from fields set earlier. current() sends buildValues() down the same path.
 */
#include "im_message_config.h"

#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <optional>

namespace orvat {

namespace {
// A positive decimal integer; one too large for 64 bits reads as the largest,
// so it is clamped like any other value above its range.
std::optional<qint64> positiveInteger(const QHash<QString, QString> &values, const char *key)
{
    // Checking the shape first means that a conversion that fails further down can only be an
    // overflow. "-5", "1.5" and the empty text of an absent key all stop here and give no value.
    static const QRegularExpression digits(QStringLiteral("^\\+?[0-9]+$"));
    const QString text = values.value(QString::fromLatin1(key)).trimmed();
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::numeric_limits<qint64>::max();
    // Only zero gets here, as "0" or "+000". It counts as no value, so it takes the default and
    // not the low bound.
    if (value <= 0)
        return std::nullopt;
    return value;
}

qint64 ranged(const QHash<QString, QString> &values, const char *key, qint64 fallback, qint64 low,
              qint64 high)
{
    // The default is clamped as well, which matters where a bound is computed. std::clamp needs
    // low to be no greater than high, so callers must keep computed bounds in order.
    return std::clamp(positiveInteger(values, key).value_or(fallback), low, high);
}

bool flag(const QHash<QString, QString> &values, const char *key, bool fallback)
{
    // " YES " counts as true, since case and outer blanks are dropped.
    const QString text = values.value(QString::fromLatin1(key)).trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0") || text == QLatin1String("no"))
        return false;
    return fallback;
}
} // namespace

ImMessageConfig ImMessageConfig::fromMap(const QHash<QString, QString> &values)
{
    ImMessageConfig c;
    c.voiceEnabled = flag(values, "IM_VOICE_ENABLED", true);
    // Stopping at 299 leaves room for a maximum of at least one second more within 300.
    c.voiceMinSeconds = int(ranged(values, "IM_VOICE_MIN_DURATION_SECONDS", 1, 1, 299));
    // The range alone would not keep the maximum above the minimum: with a minimum of 120 and no
    // maximum given, the default 60 is raised to 121.
    c.voiceMaxSeconds = int(std::max<qint64>(
        ranged(values, "IM_VOICE_MAX_DURATION_SECONDS", 60, 2, 300), c.voiceMinSeconds + 1));
    c.cancelDistancePx = int(ranged(values, "IM_VOICE_CANCEL_DISTANCE_PX", 64, 40, 180));
    // Needs cancelDistancePx to be set already. With a cancel distance of 40 the upper bound is
    // 39, so the default of 40 becomes 39.
    c.cancelRecoverDistancePx =
        int(ranged(values, "IM_VOICE_CANCEL_RECOVER_DISTANCE_PX", 40, 20, c.cancelDistancePx - 1));
    c.voiceMaxBytes = ranged(values, "IM_VOICE_MAX_BYTES", 29360128, 1, 29360128);
    c.imageMaxBytes = ranged(values, "IM_IMAGE_MAX_BYTES", 29360128, 1, 29360128);
    c.fileMaxBytes = ranged(values, "IM_FILE_MAX_BYTES", 104857600, 1, 104857600);
    c.recordBitRate = int(ranged(values, "IM_RECORD_BIT_RATE", 64000, 16000, 320000));
    c.recordSampleRate = int(ranged(values, "IM_RECORD_SAMPLE_RATE", 16000, 8000, 48000));
    c.imageMaxWidth = int(ranged(values, "IM_IMAGE_MAX_WIDTH", 1920, 320, 4096));
    c.imageQuality = int(ranged(values, "IM_IMAGE_QUALITY", 88, 1, 100));
    return c;
}

const QHash<QString, QString> &ImMessageConfig::buildValues()
{
    static const QHash<QString, QString> values{
        {QStringLiteral("IM_VOICE_ENABLED"), QStringLiteral("true")},
        {QStringLiteral("IM_VOICE_MIN_DURATION_SECONDS"), QStringLiteral("1")},
        {QStringLiteral("IM_VOICE_MAX_DURATION_SECONDS"), QStringLiteral("60")},
        {QStringLiteral("IM_VOICE_CANCEL_DISTANCE_PX"), QStringLiteral("64")},
        {QStringLiteral("IM_VOICE_CANCEL_RECOVER_DISTANCE_PX"), QStringLiteral("40")},
        {QStringLiteral("IM_VOICE_MAX_BYTES"), QStringLiteral("29360128")},
        {QStringLiteral("IM_IMAGE_MAX_BYTES"), QStringLiteral("29360128")},
        {QStringLiteral("IM_FILE_MAX_BYTES"), QStringLiteral("104857600")},
        {QStringLiteral("IM_RECORD_BIT_RATE"), QStringLiteral("64000")},
        {QStringLiteral("IM_RECORD_SAMPLE_RATE"), QStringLiteral("16000")},
        {QStringLiteral("IM_IMAGE_MAX_WIDTH"), QStringLiteral("1920")},
        {QStringLiteral("IM_IMAGE_QUALITY"), QStringLiteral("88")},
    };
    return values;
}

const ImMessageConfig &ImMessageConfig::current()
{
    static const ImMessageConfig config = fromMap(buildValues());
    return config;
}

} // namespace orvat
