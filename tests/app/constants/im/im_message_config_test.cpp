/*
 * Checks how message limits are read from a map of text settings: unreadable values fall back to
 * defaults, numbers out of range are brought back, and some limits move with a partner. The helper
 * builds the map and hands it to ImMessageConfig::fromMap, so a test names just the keys it
 * changes and the others keep their defaults. The first test ties those defaults to the build's
 * own configuration, and a build with different values fails there.
 */
#include "app/constants/im/im_message_config.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Values are read as UTF-8. If a key is listed twice the later value wins, because QHash::insert
// replaces.
ImMessageConfig with(std::initializer_list<std::pair<const char *, const char *>> values)
{
    QHash<QString, QString> map;
    for (const auto &[key, value] : values)
        map.insert(QString::fromLatin1(key), QString::fromUtf8(value));
    return ImMessageConfig::fromMap(map);
}

TEST(ImMessageConfig, TheBuildConfigurationIsTheDefaults)
{
    EXPECT_EQ(ImMessageConfig::current(), ImMessageConfig{});
    EXPECT_EQ(ImMessageConfig::fromMap({}), ImMessageConfig{});
    EXPECT_EQ(ImMessageConfig::current().imageMaxWidth, 1920);
    EXPECT_EQ(ImMessageConfig::current().fileMaxBytes, 104857600);
}

// Most numbers move to the nearest bound, as 500 seconds becomes 300. A file size that is zero,
// negative, fractional, not a number or too large for 64 bits gives the default of 104857600
// instead, while blanks around a number are ignored.
TEST(ImMessageConfig, ValuesAreClampedOrFallBack)
{
    struct Case
    {
        const char *key;
        const char *value;
        // Pointers to members let one table cover both integer widths. Each row sets exactly one
        // of the two and leaves the other null.
        qint64 ImMessageConfig::*field64;
        int ImMessageConfig::*field;
        qint64 expected;
    };
    // A minimum of 400 seconds stops at 299, not 300, which leaves room for a maximum above it.
    const Case cases[] = {
        {"IM_VOICE_MAX_DURATION_SECONDS", "1", nullptr, &ImMessageConfig::voiceMaxSeconds, 2},
        {"IM_VOICE_MAX_DURATION_SECONDS", "500", nullptr, &ImMessageConfig::voiceMaxSeconds, 300},
        {"IM_VOICE_MIN_DURATION_SECONDS", "0", nullptr, &ImMessageConfig::voiceMinSeconds, 1},
        {"IM_VOICE_MIN_DURATION_SECONDS", "400", nullptr, &ImMessageConfig::voiceMinSeconds, 299},
        {"IM_VOICE_CANCEL_DISTANCE_PX", "10", nullptr, &ImMessageConfig::cancelDistancePx, 40},
        {"IM_FILE_MAX_BYTES", "0", &ImMessageConfig::fileMaxBytes, nullptr, 104857600},
        {"IM_FILE_MAX_BYTES", "lots", &ImMessageConfig::fileMaxBytes, nullptr, 104857600},
        {"IM_FILE_MAX_BYTES", "-5", &ImMessageConfig::fileMaxBytes, nullptr, 104857600},
        {"IM_FILE_MAX_BYTES", "1.5", &ImMessageConfig::fileMaxBytes, nullptr, 104857600},
        {"IM_FILE_MAX_BYTES", "204857600", &ImMessageConfig::fileMaxBytes, nullptr, 104857600},
        {"IM_FILE_MAX_BYTES", "99999999999999999999999", &ImMessageConfig::fileMaxBytes, nullptr,
         104857600},
        {"IM_FILE_MAX_BYTES", " 1024 ", &ImMessageConfig::fileMaxBytes, nullptr, 1024},
        {"IM_IMAGE_MAX_BYTES", "1", &ImMessageConfig::imageMaxBytes, nullptr, 1},
        {"IM_IMAGE_MAX_WIDTH", "100", nullptr, &ImMessageConfig::imageMaxWidth, 320},
        {"IM_IMAGE_MAX_WIDTH", "5000", nullptr, &ImMessageConfig::imageMaxWidth, 4096},
        {"IM_IMAGE_QUALITY", "101", nullptr, &ImMessageConfig::imageQuality, 100},
        {"IM_RECORD_BIT_RATE", "8000", nullptr, &ImMessageConfig::recordBitRate, 16000},
        {"IM_RECORD_SAMPLE_RATE", "96000", nullptr, &ImMessageConfig::recordSampleRate, 48000},
    };
    for (const Case &c : cases) {
        const ImMessageConfig config = with({{c.key, c.value}});
        // The int field is tried first and widened to qint64. A row with both pointers null would
        // read through a null member pointer.
        const qint64 actual = c.field ? config.*(c.field) : config.*(c.field64);
        EXPECT_EQ(actual, c.expected) << c.key << "=" << c.value;
    }
}

TEST(ImMessageConfig, DependentLimitsFollowTheirPartners)
{
    // A maximum not above the minimum becomes minimum + 1.
    EXPECT_EQ(
        with({{"IM_VOICE_MIN_DURATION_SECONDS", "30"}, {"IM_VOICE_MAX_DURATION_SECONDS", "20"}})
            .voiceMaxSeconds,
        31);
    // The maximum is not given here, so its default is raised to 100 + 1.
    EXPECT_EQ(with({{"IM_VOICE_MIN_DURATION_SECONDS", "100"}}).voiceMaxSeconds, 101);
    // The recovery distance stays below the cancel distance.
    EXPECT_EQ(with({{"IM_VOICE_CANCEL_RECOVER_DISTANCE_PX", "90"}}).cancelRecoverDistancePx, 63);
    // Lowering the cancel distance alone pulls the recovery distance down to 40 - 1 = 39. As the
    // cancel distance cannot go below 40, the recovery minimum of 20 still fits under it.
    EXPECT_EQ(with({{"IM_VOICE_CANCEL_DISTANCE_PX", "40"}}).cancelRecoverDistancePx, 39);
    EXPECT_EQ(with({{"IM_VOICE_CANCEL_RECOVER_DISTANCE_PX", "5"}}).cancelRecoverDistancePx, 20);
}

// Letter case and outer blanks are ignored. An unknown word or an empty value leaves voice on, so
// turning it off takes a recognised word such as "no", "0" or "FALSE".
TEST(ImMessageConfig, TheVoiceSwitchKnowsItsWords)
{
    struct Case
    {
        const char *value;
        bool enabled;
    };
    const Case cases[] = {{" YES ", true}, {"1", true},      {"True", true},  {"no", false},
                          {"0", false},    {"FALSE", false}, {"maybe", true}, {"", true}};
    for (const Case &c : cases)
        EXPECT_EQ(with({{"IM_VOICE_ENABLED", c.value}}).voiceEnabled, c.enabled) << c.value;
}

} // namespace
