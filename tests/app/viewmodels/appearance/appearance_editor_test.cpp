#include "app/core/errors/api_exception.h"
#include "app/session/session_store.h"
#include "app/stores/appearance/appearance_read_diagnostics.h"
#include "app/viewmodels/appearance/appearance_editor.h"
#include "tests/app/stores/appearance/scripted_appearance.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

const QString kFrame02 = QStringLiteral("member_frame_02");
const QString kFrame03 = QStringLiteral("member_frame_03");
const QString kFrame05 = QStringLiteral("member_frame_05");
const QString kConflict = QStringLiteral("其他设备已修改装扮，请查看当前状态后重新选择");

AppearanceSnapshot snapshot(qint64 revision, AppearanceValues preferences = {
                                                 kFrame02, true, QStringLiteral("member_theme_01")})
{
    AppearanceSnapshot s;
    s.revision = revision;
    s.preferences = preferences;
    s.effective = preferences;
    s.restorePreferences = AppearanceValues{kFrame03, false, QStringLiteral("member_theme_02")};
    for (const char *id :
         {"member_frame_02", "member_frame_03", "member_theme_01", "member_theme_02"})
        s.resources.append({QString::fromLatin1(id), true, std::nullopt});
    s.resources.append({kFrame05, false, std::nullopt});
    return s;
}

AppearanceOperation operation(const AppearanceCommand &command, const QString &state,
                              std::optional<AppearanceSnapshot> result = std::nullopt,
                              std::optional<QString> symbol = std::nullopt)
{
    return {command.operationId, state, command.kind, std::move(result), std::move(symbol)};
}

ApiException apiFailure(ApiExceptionType type, std::optional<int> status = std::nullopt,
                        std::optional<qint64> code = std::nullopt)
{
    ApiException::Details details;
    details.statusCode = status;
    details.code = code;
    return ApiException(type, QStringLiteral("服务说明"), details);
}

class AppearanceEditorTest : public ::testing::Test
{
protected:
    std::shared_ptr<ScriptedAppearanceRepository> repository =
        std::make_shared<ScriptedAppearanceRepository>();
    std::shared_ptr<ScriptedProjectionRepository> projections =
        std::make_shared<ScriptedProjectionRepository>();
    std::unique_ptr<ProviderContainer> container;
    std::vector<ProviderSubscription> held;

    void SetUp() override
    {
        repository = std::make_shared<ScriptedAppearanceRepository>();
        projections = std::make_shared<ScriptedProjectionRepository>();
        held.clear();
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            initialAuthTokensProvider.overrideWithValue(
                AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                                  QStringLiteral("entry_home"), QStringLiteral("42")}),
            appearanceRepositoryProvider.overrideWith([this](Ref &) {
                return std::static_pointer_cast<AppearanceRepository>(repository);
            }),
            membershipPublicProjectionRepositoryProvider.overrideWith([this](Ref &) {
                return std::static_pointer_cast<MembershipPublicProjectionRepository>(projections);
            }),
        });
    }

    AppearanceEditor &editor(AppearanceEditorKind kind = AppearanceEditorKind::appearance)
    {
        held.push_back(container->listen(appearanceEditorProvider(kind), [](auto &&...) {}));
        return container->read(appearanceEditorProvider(kind).notifier());
    }
    const AppearanceEditorState &state(AppearanceEditorKind kind = AppearanceEditorKind::appearance)
    {
        return container->read(appearanceEditorProvider(kind));
    }
    AppearanceEditor &loaded(AppearanceEditorKind kind = AppearanceEditorKind::appearance,
                             qint64 revision = 5)
    {
        repository->loads.push(snapshot(revision));
        AppearanceEditor &e = editor(kind);
        runTask(e.load());
        EXPECT_EQ(state(kind).phase, AppearancePhase::ready);
        return e;
    }
};

TEST_F(AppearanceEditorTest, EditingBackToTheSavedValueEmptiesTheMask)
{
    AppearanceEditor &e = loaded();
    e.selectFrame(kFrame03);
    EXPECT_EQ(state().mask(), QStringList{AppearanceField::frameId});
    EXPECT_TRUE(state().canSave());
    e.toggleBadge(false);
    EXPECT_EQ(state().mask(),
              (QStringList{AppearanceField::frameId, AppearanceField::badgeVisible}));
    e.selectFrame(kFrame02);
    e.toggleBadge(true);
    EXPECT_TRUE(state().mask().isEmpty());
    EXPECT_FALSE(state().canSave());

    e.selectFrame(QStringLiteral("member_frame_07"));
    e.selectFrame(QStringLiteral("MEMBER_FRAME_01"));
    EXPECT_EQ(state().draft->frameId, kFrame02);
    e.selectFrame(kFrame05); // unusable: may be previewed, not saved
    EXPECT_EQ(state().draft->frameId, kFrame05);
    EXPECT_FALSE(state().canSave());
}

TEST_F(AppearanceEditorTest, ARefreshAdoptsWhenCleanAndConflictsWhenDirtyWithANewRevision)
{
    AppearanceEditor &e = loaded();
    repository->loads.push(snapshot(6, {kFrame03, false, std::nullopt}));
    runTask(e.refreshCurrent());
    EXPECT_EQ(state().phase, AppearancePhase::ready);
    EXPECT_EQ(state().draft->frameId, kFrame03);

    e.selectFrame(kFrame02);
    repository->loads.push(snapshot(6, {kFrame03, false, std::nullopt}));
    runTask(e.refreshCurrent());
    EXPECT_EQ(state().phase, AppearancePhase::ready);
    EXPECT_EQ(state().draft->frameId, kFrame02);

    repository->loads.push(snapshot(7, {std::nullopt, false, std::nullopt}));
    runTask(e.refreshCurrent());
    EXPECT_EQ(state().phase, AppearancePhase::conflict);
    EXPECT_EQ(state().message, kConflict);
    EXPECT_EQ(state().draft->frameId, kFrame02);
    EXPECT_EQ(state().snapshot->revision, 7);
    EXPECT_FALSE(state().canSave());
}

TEST_F(AppearanceEditorTest, AFailedLoadKeepsAThemeConflictAndRecordsTheRead)
{
    AppearanceEditor &theme = loaded(AppearanceEditorKind::theme);
    theme.selectTheme(QStringLiteral("member_theme_02"));
    repository->loads.push(snapshot(9));
    runTask(theme.refreshCurrent());
    ASSERT_EQ(state(AppearanceEditorKind::theme).phase, AppearancePhase::conflict);
    repository->loads.fail(apiFailure(ApiExceptionType::connection));
    runTask(theme.load());
    EXPECT_EQ(state(AppearanceEditorKind::theme).phase, AppearancePhase::conflict);
    EXPECT_EQ(state(AppearanceEditorKind::theme).message, QStringLiteral("服务说明"));

    AppearanceEditor &avatar = editor();
    repository->loads.fail(std::runtime_error("broken"));
    runTask(avatar.load());
    EXPECT_EQ(state().phase, AppearancePhase::error);
    EXPECT_EQ(state().message, QStringLiteral("暂时无法读取装扮，请重试"));

    const QStringList lines = container->read(appearanceReadDiagnosticsProvider)->lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral(
        "[MembershipAppearance] stage=load editor=theme error=api_connection http=- code=-")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("editor=appearance error=other")));
    // The build maps the source root away: the app's own file, relative.
    EXPECT_TRUE(lines[1].contains(
        QStringLiteral("locations=app/viewmodels/appearance/appearance_editor.cpp:")))
        << lines[1].toStdString();
    EXPECT_FALSE(lines[1].contains(QStringLiteral("=/")));
}

TEST_F(AppearanceEditorTest, RefusalsConflictOrFailAndLostAnswersStayPending)
{
    struct Case
    {
        const char *what;
        ApiException failure;
        AppearancePhase phase;
        bool pendingKept;
    };
    const Case cases[] = {
        {"412", apiFailure(ApiExceptionType::business, 412, 1), AppearancePhase::conflict, false},
        {"40904", apiFailure(ApiExceptionType::business, 409, 40904), AppearancePhase::conflict,
         false},
        {"other refusal", apiFailure(ApiExceptionType::business, 400, 40001),
         AppearancePhase::error, false},
        {"time-out", apiFailure(ApiExceptionType::timeout), AppearancePhase::unknown, true},
        {"server", apiFailure(ApiExceptionType::server, 502), AppearancePhase::unknown, true},
    };
    for (const Case &c : cases) {
        SetUp();
        AppearanceEditor &e = loaded();
        e.selectFrame(kFrame03);
        repository->submits.fail(c.failure);
        runTask(e.save());
        EXPECT_EQ(state().phase, c.phase) << c.what;
        EXPECT_EQ(state().pending.has_value(), c.pendingKept) << c.what;
        if (c.pendingKept) {
            EXPECT_EQ(state().message,
                      QStringLiteral("保存结果待确认，你的选择已保留，请核对结果后再操作"));
            EXPECT_EQ(state().pending->values.frameId, kFrame03);
            // Nothing new may start; a load turns into a check of the outcome.
            e.selectFrame(kFrame02);
            EXPECT_EQ(state().draft->frameId, kFrame03);
            repository->reads.push(operation(*state().pending, AppearanceOperation::processing));
            runTask(e.load());
            EXPECT_EQ(repository->loads.calls, 1) << c.what;
            EXPECT_EQ(state().phase, AppearancePhase::unknown) << c.what;
        } else {
            EXPECT_EQ(state().message, QStringLiteral("服务说明")) << c.what;
        }
        EXPECT_EQ(repository->sent.size(), 1) << c.what;
    }
}

TEST_F(AppearanceEditorTest, NotFoundAllowsAReplayOfTheSameCommandWhoseSuccessReReads)
{
    AppearanceEditor &e = loaded();
    e.selectFrame(kFrame03);
    repository->submits.fail(apiFailure(ApiExceptionType::connection));
    runTask(e.save());
    const AppearanceCommand first = *state().pending;
    runTask(e.retryPending());
    EXPECT_EQ(repository->sent.size(), 1); // not allowed yet

    AppearanceOperation notFound{first.operationId, AppearanceOperation::notFound, std::nullopt,
                                 std::nullopt, std::nullopt};
    repository->reads.push(notFound);
    runTask(e.reconcile());
    EXPECT_TRUE(state().retryAllowed);
    EXPECT_EQ(state().message,
              QStringLiteral(
                  "尚未查到已提交记录，不代表原请求已取消。可以继续核对，或原样重试本次保存。"));

    repository->submits.push(
        operation(first, AppearanceOperation::succeeded,
                  snapshot(6, {kFrame03, true, QStringLiteral("member_theme_01")})));
    repository->loads.push(snapshot(6, {kFrame03, true, QStringLiteral("member_theme_01")}));
    projections->fetches.push(MembershipPublicProjection::empty());
    runTask(e.retryPending());
    ASSERT_EQ(repository->sent.size(), 2);
    EXPECT_EQ(repository->sent[1], first);
    EXPECT_EQ(state().phase, AppearancePhase::success);
    EXPECT_EQ(state().message, QStringLiteral("装扮已保存"));
    EXPECT_FALSE(state().pending);
    EXPECT_EQ(repository->loads.calls, 2); // the re-read after the replay
    EXPECT_TRUE(waitUntil([&] { return projections->asked == QList<qint64>{42}; }));
}

TEST_F(AppearanceEditorTest, AnswersAboutAnotherOperationOrKindAreUnknownOutcomes)
{
    for (int variant = 0; variant < 3; ++variant) {
        SetUp();
        AppearanceEditor &e = loaded();
        e.selectFrame(kFrame03);
        repository->submits.fail(apiFailure(ApiExceptionType::connection));
        runTask(e.save());
        AppearanceOperation answer =
            operation(*state().pending, AppearanceOperation::succeeded, snapshot(6));
        if (variant == 0)
            answer.operationId = QStringLiteral("someone-else");
        else if (variant == 1)
            answer.kind = AppearanceCommandKind::saveTheme;
        else
            answer.result->revision = 4; // older than the command's base
        repository->reads.push(answer);
        runTask(e.reconcile());
        EXPECT_EQ(state().phase, AppearancePhase::unknown) << variant;
        EXPECT_TRUE(state().pending) << variant;
        EXPECT_FALSE(state().retryAllowed) << variant;
    }
}

TEST_F(AppearanceEditorTest, ARejectionNamesAConflictOrAnUnappliedChoice)
{
    const std::pair<QString, AppearancePhase> cases[] = {
        {QStringLiteral("revision_conflict"), AppearancePhase::conflict},
        {QStringLiteral("appearance_revision_conflict"), AppearancePhase::conflict},
        {QStringLiteral("resource_unavailable"), AppearancePhase::error},
    };
    for (const auto &[symbol, phase] : cases) {
        SetUp();
        AppearanceEditor &e = loaded();
        e.selectFrame(kFrame03);
        const auto answer = repository->submits.hold();
        TaskProbe<void> saving(e.save());
        const AppearanceCommand sent = repository->sent.last();
        answer->setValue(operation(sent, AppearanceOperation::rejected, std::nullopt, symbol));
        ASSERT_TRUE(waitUntil([&] { return saving.done(); }));
        EXPECT_EQ(state().phase, phase) << symbol.toStdString();
        EXPECT_EQ(state().lastErrorSymbol, symbol);
        EXPECT_FALSE(state().pending);
    }
}

TEST_F(AppearanceEditorTest, ResultsArrivingAfterASessionSwitchAreDropped)
{
    AppearanceEditor &e = loaded();
    e.selectFrame(kFrame03);
    const auto answer = repository->submits.hold();
    int notifications = 0;
    auto counted = container->listen(appearanceEditorProvider(AppearanceEditorKind::appearance),
                                     [&](auto &&...) { ++notifications; });
    TaskProbe<void> saving(e.save());
    const AppearanceCommand sent = repository->sent.last();
    container->read(sessionStoreProvider.notifier()).clear();
    EXPECT_FALSE(e.current());
    const int before = notifications;
    answer->setValue(operation(sent, AppearanceOperation::succeeded, snapshot(6)));
    ASSERT_TRUE(waitUntil([&] { return saving.done(); }));
    // The old session's editor is gone by now: nobody may hear of the answer.
    EXPECT_EQ(notifications, before);
    EXPECT_TRUE(projections->asked.isEmpty());
}

TEST_F(AppearanceEditorTest, ApplyingAnUnusableFrameEndsInTheFrameMessage)
{
    AppearanceEditor &e = loaded();
    e.selectFrame(kFrame05);
    repository->loads.push(snapshot(5));
    EXPECT_EQ(runTask(e.applyAppearance()), AppearanceApplyResult::handled);
    EXPECT_EQ(state().phase, AppearancePhase::error);
    EXPECT_EQ(state().message,
              QStringLiteral("该头像框暂未开放使用，可以预览或选择不佩戴头像框。"));
    EXPECT_TRUE(repository->sent.isEmpty());
    EXPECT_FALSE(state().applying);

    // An unchanged selection re-sends both fields; a moved revision stops.
    e.selectFrame(kFrame02);
    repository->loads.push(snapshot(6));
    EXPECT_EQ(runTask(e.applyAppearance()), AppearanceApplyResult::handled);
    EXPECT_EQ(state().phase, AppearancePhase::conflict);
    repository->loads.push(snapshot(6));
    runTask(e.load());
    repository->loads.push(snapshot(6));
    const auto answer = repository->submits.hold();
    TaskProbe<AppearanceApplyResult> applying(e.applyAppearance());
    ASSERT_TRUE(waitUntil([&] { return repository->sent.size() == 1; }));
    EXPECT_EQ(repository->sent[0].updateMask,
              (QStringList{AppearanceField::frameId, AppearanceField::badgeVisible}));
    projections->fetches.push(MembershipPublicProjection::empty());
    answer->setValue(operation(repository->sent[0], AppearanceOperation::succeeded, snapshot(7)));
    ASSERT_TRUE(waitUntil([&] { return applying.done(); }));
    EXPECT_EQ(applying.value(), AppearanceApplyResult::succeeded);
}

TEST_F(AppearanceEditorTest, TheRestoreSheetSavesOnlyTickedFieldsThatDiffer)
{
    AppearanceEditor &e = loaded(AppearanceEditorKind::avatarRestore);
    EXPECT_EQ(state(AppearanceEditorKind::avatarRestore).draft->frameId, kFrame03);
    EXPECT_FALSE(state(AppearanceEditorKind::avatarRestore).canSave());
    e.toggleRestore(AppearanceField::themeId, true);
    EXPECT_TRUE(state(AppearanceEditorKind::avatarRestore).restoreSelection.isEmpty());
    e.toggleRestore(AppearanceField::frameId, true);
    EXPECT_TRUE(state(AppearanceEditorKind::avatarRestore).canSave());
    const auto answer = repository->submits.hold();
    TaskProbe<void> saving(e.save());
    ASSERT_EQ(repository->sent.size(), 1);
    EXPECT_EQ(repository->sent[0].kind, AppearanceCommandKind::restoreAppearance);
    EXPECT_EQ(repository->sent[0].updateMask, QStringList{AppearanceField::frameId});
    EXPECT_EQ(repository->sent[0].expectedRevision, 5);
    answer->setError(std::make_exception_ptr(std::runtime_error("dropped")));
    ASSERT_TRUE(waitUntil([&] { return saving.done(); }));
}

} // namespace
