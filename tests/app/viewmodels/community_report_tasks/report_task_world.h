#pragma once

#include "app/api/community/community_moderation_repository.h"
#include "app/session/session_store.h"
#include "app/viewmodels/community_report_tasks/community_report_task_ui.h"
#include "framework/async/shared_task.h"
#include "framework/state/provider_container.h"
#include "tests/app/components/moderation/scripted_moderation_repository.h"
#include "tests/support/unanswered_calls_end.h"

#include <QStringList>
#include <memory>

namespace orvat::test {

// The report pages' states over a scripted repository, signed in as 7.
struct ReportTaskWorld
{
    // Declared first because the members below use it; in reverse order of destruction the
    // container goes first and the repository last.
    std::shared_ptr<ScriptedModerationRepository> repository =
        std::make_shared<ScriptedModerationRepository>();
    UnansweredCallsEnd<ScriptedModerationRepository> unanswered{repository};
    // The override captures `this`, so a world must stay where it was built; a moved one would
    // leave the lambda pointing at the old object.
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>(
        std::vector<Override>{
            initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(
                AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                                  QStringLiteral("entry_home"), QStringLiteral("7")})),
            communityModerationRepositoryProvider.overrideWith([this](Ref &) {
                return std::static_pointer_cast<CommunityModerationRepository>(repository);
            }),
        });

    // Replaces user 7 with user 8 and new tokens in the running container, which the states then
    // report through `sessionChanged()`.
    void switchAccount()
    {
        container->read(sessionStoreProvider.notifier())
            .setSession(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                        QStringLiteral("8"), SessionStore::Persist::No);
    }
};

// Toasts as "kind:text"; each reason sheet waits for the test's answer.
class FakeReportTaskUi final : public CommunityReportTaskUi
{
public:
    QStringList toasts;
    QList<bool> askedHide;

    void toast(const QString &text, ReportTaskToast kind) override
    {
        const char *name = kind == ReportTaskToast::success ? "success"
                           : kind == ReportTaskToast::error ? "error"
                                                            : "plain";
        toasts.append(QString::fromLatin1(name) + QLatin1Char(':') + text);
    }
    // Records the flag and returns a task on a new source that stays unfinished until `answer`.
    // The length of `askedHide` is therefore the number of sheets opened.
    QCoro::Task<std::optional<CommunityModerationReason>> askReason(bool hide) override
    {
        askedHide.append(hide);
        m_sheets.append(SharedTaskSource<std::optional<CommunityModerationReason>>());
        return m_sheets.last().task().result();
    }
    // Answers the newest sheet, so one must have been opened. Nullopt stands for a dismissed
    // sheet.
    void answer(std::optional<CommunityModerationReason> reason)
    {
        m_sheets.last().setValue(std::move(reason));
    }

private:
    QList<SharedTaskSource<std::optional<CommunityModerationReason>>> m_sheets;
};

inline ModerationCase moderationCase(qint64 id, const char *status = "pending",
                                     bool canSubmit = true)
{
    ModerationCase c;
    c.id = id;
    c.status = QString::fromLatin1(status);
    c.canSubmitFlag = canSubmit;
    c.title = QStringLiteral("案件 %1").arg(id);
    return c;
}

// The cases are "pending" whichever tab the page answers, so tests tell them apart by id and not
// by status.
inline CursorPage<ModerationCase> casePage(QList<qint64> ids, bool hasMore = false,
                                           std::optional<QString> cursor = std::nullopt)
{
    CursorPage<ModerationCase> page;
    for (qint64 id : ids)
        page.items.append(moderationCase(id));
    page.hasMore = hasMore;
    page.nextCursor = std::move(cursor);
    return page;
}

} // namespace orvat::test
