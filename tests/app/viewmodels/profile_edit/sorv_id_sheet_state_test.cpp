// The Sorv number sheet's state on a scripted repository: the rule checked
// before any request, the confirmation, the failures, and what the service's
// settings allow.
#include "app/core/errors/api_exception.h"
#include "app/viewmodels/profile_edit/sorv_id_sheet_state.h"
#include "framework/async/shared_task.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// Turns the shared answer into the task type the repository interface returns. The answer is taken
// by value so that it lives in the coroutine frame for as long as the caller waits.
template <typename T> QCoro::Task<T> awaitShared(SharedTask<T> answer)
{
    co_return co_await answer;
}

// A task that needs no outside event to finish, for answers known at once.
template <typename T> QCoro::Task<T> ready(T value)
{
    co_return value;
}

// Settings that allow a change, with 180 days of cooldown. Tests that need another number or a
// later version start from these and alter single fields.
SorvIdSettings changeable(const char *sorvId = "mira_2024")
{
    SorvIdSettings settings;
    settings.sorvId = QString::fromUtf8(sorvId);
    settings.canChange = true;
    settings.cooldownDays = 180;
    settings.profileVersion = 4;
    return settings;
}

// Without a code the details carry none, as for the connection and timeout failures below.
ApiException failure(ApiExceptionType type, const char *message, std::optional<qint64> code = {})
{
    ApiException::Details details;
    details.code = code;
    return ApiException(type, QString::fromUtf8(message), details);
}

// Reads and changes wait until the test answers them.
class HeldSorvIds final : public SorvIdRepository
{
public:
    QCoro::Task<SorvIdSettings> fetch() override
    {
        ++fetches;
        // Each call gets a new source, so a test must answer after the call is made; an answer
        // given earlier would go to the source replaced here.
        fetched = SharedTaskSource<SorvIdSettings>();
        return awaitShared(fetched.task());
    }
    QCoro::Task<SorvIdSettings> change(QString sorvId, QString expectedCurrentId) override
    {
        // This function is not a coroutine itself, so the request is recorded as soon as it is
        // made, and a test can check it while the answer is still held back.
        changes << qMakePair(sorvId, expectedCurrentId);
        changed = SharedTaskSource<SorvIdSettings>();
        return awaitShared(changed.task());
    }

    int fetches = 0;
    QList<QPair<QString, QString>> changes;
    SharedTaskSource<SorvIdSettings> fetched;
    SharedTaskSource<SorvIdSettings> changed;
};

// Answers the confirmation at once with a preset choice and only records a close, so a test can go
// on using the same state after the sheet has asked to be closed.
class ScriptedSheetUi final : public SorvIdSheetUi
{
public:
    QCoro::Task<bool> confirmChange(QString sorvId, qint64 cooldownDays) override
    {
        asked << sorvId + QLatin1Char('/') + QString::number(cooldownDays);
        return ready(confirm);
    }
    void close(std::optional<SorvIdSettings> saved) override { closes << saved; }

    QStringList asked;
    bool confirm = true;
    // An entry without a value is a close with nothing saved, which differs from an empty list,
    // where the sheet was not closed at all.
    QList<std::optional<SorvIdSettings>> closes;
};

class SorvIdSheetStateTest : public ::testing::Test
{
protected:
    ~SorvIdSheetStateTest() override
    {
        // Some tests end with a request still unanswered, such as the accepted inputs of the rule
        // test. Failing both sources and running the events lets the waiting coroutines finish
        // while the state, the ui and the probe still exist, since members are destroyed only
        // after this body.
        const auto over = std::make_exception_ptr(
            ApiException(ApiExceptionType::cancelled, QStringLiteral("test over")));
        repository->fetched.setError(over);
        repository->changed.setError(over);
        drainEvents();
    }

    // Opens with `settings` loaded.
    void open(const SorvIdSettings &settings)
    {
        // The session check reads the fixture's flag each time it is called, so a test can end the
        // session while a request is under way.
        state = std::make_unique<SorvIdSheetState>(repository, ui, [this] { return current; });
        // Connected before the load, because the load is what resets the field to the current
        // number.
        QObject::connect(state.get(), &SorvIdSheetState::inputReset, state.get(),
                         [this](const QString &text) { field = text; });
        TaskProbe<void> loading(state->load());
        EXPECT_TRUE(state->loading());
        // The load has already reached the repository by now, so this answers the source that its
        // fetch created.
        repository->fetched.setValue(settings);
        drainEvents();
        ASSERT_TRUE(loading.done());
    }
    void type(const QString &text)
    {
        // The field is set as well as the state, as if the user had typed, so a later reset by the
        // state would show up as a difference.
        field = text;
        state->setInput(text);
    }
    void press()
    {
        // The probe is kept in the fixture because the press may still be waiting for the
        // repository when this helper returns.
        pressing.emplace(state->press());
        drainEvents();
    }

    std::shared_ptr<HeldSorvIds> repository = std::make_shared<HeldSorvIds>();
    ScriptedSheetUi ui;
    bool current = true;
    QString field;
    std::unique_ptr<SorvIdSheetState> state;
    // Members are destroyed in reverse order, so the probe goes first, then the state, and only
    // then the ui and the repository it was given.
    std::optional<TaskProbe<void>> pressing;
};

TEST_F(SorvIdSheetStateTest, TheRuleIsCheckedBeforeAnyRequest)
{
    struct Case
    {
        const char *input;
        bool sent;
    };
    // Both ends of the length are tried: abc_12 has 6 characters and passes, abcde has 5 and
    // fails; 20 characters pass and the same text with a k added, 21, fails. The others break the
    // first-letter rule or hold a hyphen or an inner space.
    const Case cases[] = {
        {"abc_12", true},       {"A1b2C3d4E5f6G7h8I9j0", true}, {"1abcde", false},
        {"abcde", false},       {"_abcde", false},              {"abc-12", false},
        {"ab c12", false},      {"A1b2C3d4E5f6G7h8I9j0k", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        // The repository is shared by all the cases, so requests of an earlier case must not be
        // counted in this one.
        repository->changes.clear();
        open(changeable());
        type(QString::fromUtf8(c.input));
        press();
        if (c.sent) {
            ASSERT_EQ(repository->changes.size(), 1);
            EXPECT_EQ(repository->changes[0].first, QString::fromUtf8(c.input));
            // The number that was loaded goes along with the new one as the expected current
            // number.
            EXPECT_EQ(repository->changes[0].second, QStringLiteral("mira_2024"));
            // The change has not been answered yet, so this is the state while saving: the button
            // is off and the input locked.
            EXPECT_EQ(state->buttonText(), QStringLiteral("正在保存…"));
            EXPECT_FALSE(state->buttonEnabled());
            EXPECT_TRUE(state->inputReadOnly());
        } else {
            EXPECT_TRUE(repository->changes.isEmpty());
            EXPECT_EQ(state->error(),
                      QStringLiteral("请使用 6～20 位字母、数字或下划线，并以字母开头"));
        }
    }
}

TEST_F(SorvIdSheetStateTest, ASavedChangeClosesWithTheNewSettings)
{
    open(changeable());
    EXPECT_EQ(field, QStringLiteral("mira_2024")) << "the field starts with the number";
    EXPECT_EQ(state->title(), QStringLiteral("修改 Sorv 号"));
    EXPECT_EQ(state->noteText(), QStringLiteral("修改成功后，180 天内不能再次修改。"));
    // The spaces are trimmed before the confirmation, so the user is asked about mira_new,
    // together with the 180 days from the loaded settings.
    type(QStringLiteral("  mira_new "));
    press();
    EXPECT_EQ(ui.asked, QStringList{QStringLiteral("mira_new/180")});
    SorvIdSettings saved = changeable("mira_new");
    saved.canChange = false;
    saved.profileVersion = 5;
    repository->changed.setValue(saved);
    drainEvents();
    ASSERT_EQ(ui.closes.size(), 1);
    // The sheet hands on what the repository returned, including canChange and the version 5, not
    // the old settings with the typed number put in.
    EXPECT_EQ(ui.closes[0], saved);
}

TEST_F(SorvIdSheetStateTest, TheCurrentNumberOrADeclinedConfirmationSendsNothing)
{
    open(changeable());
    // Trimmed, this equals the current number, so the sheet closes without a saved value and
    // without asking.
    type(QStringLiteral("  mira_2024 "));
    press();
    EXPECT_TRUE(ui.asked.isEmpty());
    EXPECT_TRUE(repository->changes.isEmpty());
    ASSERT_EQ(ui.closes.size(), 1);
    EXPECT_EQ(ui.closes[0], std::nullopt);

    ui.confirm = false;
    type(QStringLiteral("mira_other"));
    press();
    EXPECT_EQ(ui.asked.size(), 1);
    EXPECT_TRUE(repository->changes.isEmpty());
    // Still the one close from the first half: declining leaves the sheet open.
    EXPECT_EQ(ui.closes.size(), 1);
}

TEST_F(SorvIdSheetStateTest, FailuresKeepTheSheetOpen)
{
    struct Case
    {
        const char *name;
        std::exception_ptr error;
        bool reloads;
        const char *shown;
    };
    // Codes 40901 and 40904 reload the settings and show the service's message; another business
    // code shows its message without a reload. After a connection failure or a timeout the change
    // may or may not have been saved, so the text asks for a retry. The text of an unexpected
    // exception, "boom", is not shown.
    const Case cases[] = {
        {"taken", std::make_exception_ptr(failure(ApiExceptionType::business, "该 Sorv 号已被使用", 40901)),
         true, "该 Sorv 号已被使用"},
        {"changed elsewhere",
         std::make_exception_ptr(failure(ApiExceptionType::business, "Sorv 号已变化", 40904)), true,
         "Sorv 号已变化"},
        {"connection", std::make_exception_ptr(failure(ApiExceptionType::connection, "网络")), false,
         "暂时未能确认保存结果，请重试。重复提交不会重复计算修改间隔。"},
        {"timeout", std::make_exception_ptr(failure(ApiExceptionType::timeout, "超时")), false,
         "暂时未能确认保存结果，请重试。重复提交不会重复计算修改间隔。"},
        {"business", std::make_exception_ptr(failure(ApiExceptionType::business, "冷却中", 40000)),
         false, "冷却中"},
        {"other", std::make_exception_ptr(std::runtime_error("boom")), false,
         "暂时未能确认保存结果，请稍后重试"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Opening fetches once, so a count of 2 means the failure caused a reload and 1 means it
        // did not.
        repository->fetches = 0;
        open(changeable());
        type(QStringLiteral("mira_new"));
        press();
        repository->changed.setError(c.error);
        drainEvents();
        if (c.reloads) {
            ASSERT_EQ(repository->fetches, 2);
            // A number that differs from both the old one and the typed one shows that the
            // settings were replaced while the input was left alone.
            SorvIdSettings moved = changeable("mira_elsewhere");
            repository->fetched.setValue(moved);
            drainEvents();
            EXPECT_EQ(state->settings(), moved);
            EXPECT_EQ(state->input(), QStringLiteral("mira_new")) << "the input stays";
            EXPECT_EQ(field, QStringLiteral("mira_new"));
        } else {
            EXPECT_EQ(repository->fetches, 1);
        }
        // Checked after the reload has finished, so a successful reload must not clear the message
        // of the failed change.
        EXPECT_EQ(state->error(), QString::fromUtf8(c.shown));
        EXPECT_FALSE(state->saving());
        EXPECT_TRUE(ui.closes.isEmpty());
    }
}

TEST_F(SorvIdSheetStateTest, WithoutAChangeAllowedTheSheetOnlyTellsWhen)
{
    // canChange is left at its default, which the sheet treats as not allowed.
    SorvIdSettings waiting;
    waiting.sorvId = QStringLiteral("mira_2024");
    waiting.nextChangeAt = QDateTime(QDate(2026, 3, 5), QTime(1, 7), QTimeZone::utc());
    open(waiting);
    EXPECT_EQ(state->title(), QStringLiteral("Sorv 号"));
    EXPECT_EQ(state->buttonText(), QStringLiteral("我知道了"));
    EXPECT_TRUE(state->inputReadOnly());
    EXPECT_TRUE(state->ruleText().isEmpty());
    // The expected text is built by the same function with its default zone, so the check holds
    // whatever zone the machine is set to; the two checks below name their zones.
    EXPECT_EQ(state->noteText(), QStringLiteral("下次可修改时间：") +
                                     sorvIdNextChangeText(*waiting.nextChangeAt) +
                                     QStringLiteral("。\n现在仍可正常使用和复制你的 Sorv 号。"));
    EXPECT_EQ(sorvIdNextChangeText(*waiting.nextChangeAt, QTimeZone("Asia/Shanghai")),
              QStringLiteral("2026年3月5日 09:07"));
    // 01:07 UTC is 09:07 in Shanghai, eight hours ahead. New York is five hours behind on this
    // date, before summer time starts, so it is 20:07 on the day before.
    EXPECT_EQ(sorvIdNextChangeText(*waiting.nextChangeAt, QTimeZone("America/New_York")),
              QStringLiteral("2026年3月4日 20:07"));
    // Even if text gets into the read-only input, the button only closes the sheet.
    type(QStringLiteral("mira_new"));
    press();
    EXPECT_TRUE(repository->changes.isEmpty());
    ASSERT_EQ(ui.closes.size(), 1);

    waiting.nextChangeAt.reset();
    open(waiting);
    EXPECT_EQ(state->noteText(),
              QStringLiteral("下次可修改时间：请稍后重新查看。\n现在仍可正常使用和复制你的 Sorv 号。"));
}

TEST_F(SorvIdSheetStateTest, TheServiceSettingsAreReadStrictly)
{
    // No cooldown reads 180 days; "true" as text allows nothing.
    const SorvIdSettings missing = SorvIdSettings::fromJson(
        Json{{"sorv_id", "mira_2024"}, {"can_change", true}});
    open(missing);
    EXPECT_EQ(state->noteText(), QStringLiteral("修改成功后，180 天内不能再次修改。"));

    // The number and a cooldown are both present, so only the type of can_change can be what
    // withholds the change.
    const SorvIdSettings text = SorvIdSettings::fromJson(
        Json{{"sorv_id", "mira_2024"}, {"can_change", "true"}, {"cooldown_days", 30}});
    open(text);
    EXPECT_FALSE(state->canChange());
    EXPECT_EQ(state->buttonText(), QStringLiteral("我知道了"));
}

TEST_F(SorvIdSheetStateTest, ALoadThatFailsOrOutlivesTheSessionShowsNoSettings)
{
    state = std::make_unique<SorvIdSheetState>(repository, ui, [this] { return current; });
    TaskProbe<void> loading(state->load());
    repository->fetched.setError(
        std::make_exception_ptr(failure(ApiExceptionType::server, "服务器开小差了")));
    drainEvents();
    EXPECT_FALSE(state->loading());
    // The service's own message is replaced by a fixed text here, unlike a business failure of a
    // change.
    EXPECT_EQ(state->error(), QStringLiteral("暂时无法获取修改信息，请稍后重试"));
    EXPECT_FALSE(state->settings().has_value());

    TaskProbe<void> again(state->load());
    // The session ends after the fetch has started and before it is answered, so the state must
    // check the session once the answer arrives; a check made only at the start would still pass.
    current = false;
    repository->fetched.setValue(changeable());
    drainEvents();
    EXPECT_FALSE(state->settings().has_value()) << "applied nothing for a gone session";
}

} // namespace
