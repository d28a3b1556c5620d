#include "app/services/voice/im_voice_media_validator.h"
#include "app/services/voice/im_voice_recorder.h"
#include "framework/plugins/platform_exception.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"

#include <gtest/gtest.h>
#include <limits>

using namespace orvat;
using namespace orvat::test;

namespace {

class FakePlatformRecorder final : public ImPlatformAudioRecorder
{
public:
    Stream<QString> stateChanges() const override { return states.stream(); }
    QCoro::Task<> cancel() override
    {
        ++cancels;
        if (failCancel)
            throw PlatformException(QStringLiteral("failure"), QStringLiteral("busy"));
        co_return;
    }
    void dispose() override { ++disposals; }

    StreamController<QString> states;
    int cancels = 0;
    int disposals = 0;
    bool failCancel = false;
};

QCoro::Task<VoiceMediaInfo> neverProbed(QString)
{
    throw std::logic_error("not called");
    co_return {};
}

TEST(ImVoiceRecorderTest, StaysIdleAndCancelsThroughThePlatform)
{
    const auto platform = std::make_shared<FakePlatformRecorder>();
    const auto recorder =
        NativeImVoiceRecorder::create(platform, ImVoiceMediaValidator(neverProbed), Logger());
    QList<ImRecordingState> states;
    bool ended = false;
    const StreamSubscription sub = recorder->states().listen(
        [&](const ImRecordingState &s) { states.append(s); }, {}, [&] { ended = true; });

    // The platform reporting a state while nothing records changes nothing.
    platform->states.add(QStringLiteral("stop"));
    runTask(recorder->cancel());
    EXPECT_EQ(recorder->state(), ImRecordingState::idle);
    EXPECT_EQ(platform->cancels, 1);

    TaskProbe<void> first(recorder->dispose());
    TaskProbe<void> second(recorder->dispose());
    runTask(recorder->dispose());
    EXPECT_TRUE(first.done() && second.done());
    EXPECT_EQ(platform->cancels, 2) << "disposed once";
    EXPECT_EQ(platform->disposals, 1);
    EXPECT_EQ(states, (QList<ImRecordingState>{ImRecordingState::idle, ImRecordingState::idle}));
    EXPECT_TRUE(ended);
}

TEST(ImVoiceRecorderTest, DisposingReleasesEverythingEvenWhenCancelFails)
{
    const auto platform = std::make_shared<FakePlatformRecorder>();
    platform->failCancel = true;
    const auto recorder =
        NativeImVoiceRecorder::create(platform, ImVoiceMediaValidator(neverProbed), Logger());
    EXPECT_THROW(runTask(recorder->dispose()), PlatformException);
    EXPECT_EQ(platform->disposals, 1);
}

TEST(ImVoiceRecorderTest, TheRecorderOfThisClientNeedsNoRecorderPlugin)
{
    TestEngine engine; // no recorder plug-in registered
    VirtualClock clock;
    const auto recorder = createImVoiceRecorder(
        engine.messenger(), std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock), Logger());
    EXPECT_NO_THROW(runTask(recorder->cancel()));
    EXPECT_NO_THROW(runTask(recorder->dispose()));
}

TEST(ImVoiceMediaValidatorTest, TheVoiceMediaChannelFailsAsMissing)
{
    TestEngine engine;
    VirtualClock clock;
    const ImVoiceMediaValidator validator(nativeVoiceMediaProbe(
        engine.messenger(), std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock)));
    try {
        runTask(validator.inspect(QStringLiteral("/tmp/voice.m4a")));
        ADD_FAILURE() << "inspect answered";
    } catch (const PluginUnavailableException &e) {
        EXPECT_EQ(e.reason(), PluginUnavailableException::Reason::MissingPlugin);
        EXPECT_EQ(e.channel(), QStringLiteral("com.brelmoxa.sorv/voice_media"));
        EXPECT_EQ(e.method(), QStringLiteral("inspect"));
    }
}

TEST(ImVoiceMediaValidatorTest, AnAnswerWithoutSamplesIsNoRecording)
{
    const auto answer = [](QVariant duration, QVariant hasSamples) {
        QVariantMap map;
        if (duration.isValid())
            map.insert(QStringLiteral("durationMs"), duration);
        if (hasSamples.isValid())
            map.insert(QStringLiteral("hasSamples"), hasSamples);
        return QVariant(map);
    };
    EXPECT_EQ(voiceMediaInfoFromAnswer(answer(1500.7, true)).duration.count(), 1500);
    EXPECT_EQ(voiceMediaInfoFromAnswer(answer(qint64(800), true)).duration.count(), 800);

    const QVariant refused[] = {
        answer(1500, false),
        answer(1500, QStringLiteral("true")),
        answer(1500, 1),
        answer({}, true),
        answer(std::numeric_limits<double>::infinity(), true),
        answer(std::numeric_limits<double>::quiet_NaN(), true),
        answer(QStringLiteral("1500"), true),
        QVariant(),
    };
    for (const QVariant &a : refused) {
        try {
            voiceMediaInfoFromAnswer(a);
            ADD_FAILURE() << "accepted";
        } catch (const ImInvalidVoiceException &e) {
            EXPECT_EQ(e.reason(), QStringLiteral("no_audio_samples"));
            EXPECT_EQ(QString::fromStdString(e.what()),
                      QStringLiteral("录音未成功生成，请重新录制"));
        }
    }
}

} // namespace
