/*
 * Stands in for the moderation repository so that a test decides when and how each call ends. A
 * call that takes arguments notes them in a public list, appends a fresh task source to the
 * matching private list and returns that source's task. The test later settles the source by its
 * index, with a value or an error. Record and source are added together, so call n in one list is
 * call n in the other until abandonUnanswered() empties the sources.
 */
#pragma once

#include "app/api/community/community_moderation_repository.h"
#include "app/core/errors/api_exception.h"
#include "framework/async/shared_task.h"

#include <QList>
#include <exception>
#include <utility>

namespace orvat::test {

// Calls the test answers by hand, one per call, in call order; each call
// notes what it was made with.
class ScriptedModerationRepository final : public CommunityModerationRepository
{
public:
    struct TasksCall
    {
        qint64 communityId = 0;
        QString status;
        std::optional<QString> cursor;
    };
    // Shared by hold() and submit(), which fill it by position, so the order of the fields must
    // match their braces.
    struct WriteCall
    {
        qint64 communityId = 0;
        qint64 id = 0; // the case of a submission, the target of a hold
        QString kind;  // the action of a submission, the target type of a hold
        QString idempotencyKey;
        QString reasonCode;
        std::optional<QString> reasonNote;
    };

    QList<qint64> lookups; // post ids
    QList<qint64> reads;   // case ids
    QList<TasksCall> taskPages;
    QList<std::pair<qint64, qint64>> taskReads; // community id, case id
    QList<WriteCall> submissions;
    QList<WriteCall> holds;

    // The two permission questions are answered with yes at once; they are neither recorded nor
    // left for the test to settle.
    QCoro::Task<bool> enabled() override { co_return true; }
    QCoro::Task<bool> canHide() override { co_return true; }
    // Not a coroutine itself, so the note is made at the moment of the call and not when somebody
    // awaits the task. The same goes for the other recording methods.
    QCoro::Task<> hold(qint64 communityId, QString targetType, qint64 targetId,
                       QString idempotencyKey, QString reasonCode,
                       std::optional<QString> reasonNote) override
    {
        holds.append({communityId, targetId, targetType, idempotencyKey, reasonCode, reasonNote});
        m_holds.append(SharedTaskSource<>());
        return m_holds.last().task().result();
    }
    QCoro::Task<CursorPage<ModerationCase>> tasks(qint64 communityId, QString status,
                                                  std::optional<QString> cursor) override
    {
        taskPages.append({communityId, status, cursor});
        m_pages.append(SharedTaskSource<CursorPage<ModerationCase>>());
        return m_pages.last().task().result();
    }
    QCoro::Task<ModerationCase> task(qint64 communityId, qint64 caseId) override
    {
        taskReads.append({communityId, caseId});
        m_tasks.append(SharedTaskSource<ModerationCase>());
        return m_tasks.last().task().result();
    }
    QCoro::Task<ModerationCase> submit(qint64 communityId, qint64 caseId, QString action,
                                       QString idempotencyKey, QString reasonCode,
                                       std::optional<QString> reasonNote) override
    {
        submissions.append({communityId, caseId, action, idempotencyKey, reasonCode, reasonNote});
        m_submissions.append(SharedTaskSource<ModerationCase>());
        return m_submissions.last().task().result();
    }

    // An empty optional is a proper answer here, meaning the post has no case; a failure goes
    // through failLookup() instead.
    QCoro::Task<std::optional<ModerationCase>> disposition(qint64 postId) override
    {
        lookups.append(postId);
        m_lookups.append(SharedTaskSource<std::optional<ModerationCase>>());
        return m_lookups.last().task().result();
    }
    QCoro::Task<ModerationCase> dispositionById(qint64 caseId) override
    {
        reads.append(caseId);
        m_reads.append(SharedTaskSource<ModerationCase>());
        return m_reads.last().task().result();
    }

    // The index counts from 0 and the call must have been made before: the list is not grown for
    // an answer that comes early.
    void answerLookup(qsizetype call, std::optional<ModerationCase> value)
    {
        m_lookups[call].setValue(std::move(value));
    }
    void failLookup(qsizetype call, const ApiException &error)
    {
        // The exception is wrapped as an ApiException, so the code that awaits the lookup can
        // catch it by that type.
        m_lookups[call].setError(std::make_exception_ptr(error));
    }
    void answerRead(qsizetype call, ModerationCase value) { m_reads[call].setValue(std::move(value)); }
    void failRead(qsizetype call, const ApiException &error)
    {
        m_reads[call].setError(std::make_exception_ptr(error));
    }

    void answerPage(qsizetype call, CursorPage<ModerationCase> page)
    {
        m_pages[call].setValue(std::move(page));
    }
    // Takes a ready exception pointer, unlike failLookup() and failRead(), so a page can fail with
    // any type of exception.
    void failPage(qsizetype call, std::exception_ptr error) { m_pages[call].setError(error); }
    void answerTask(qsizetype call, ModerationCase value) { m_tasks[call].setValue(std::move(value)); }
    void failTask(qsizetype call, std::exception_ptr error) { m_tasks[call].setError(error); }
    void answerSubmission(qsizetype call, ModerationCase value)
    {
        m_submissions[call].setValue(std::move(value));
    }
    void failSubmission(qsizetype call, std::exception_ptr error)
    {
        m_submissions[call].setError(error);
    }
    // Ends the calls never answered, as a late failure: a coroutine waiting on
    // one holds this fake, which holds the call, so neither would be freed.
    void abandonUnanswered()
    {
        // Each list is moved out first and its sources die at the end of the function. A coroutine
        // that runs on at that point and makes a new call appends to the emptied member, not to a
        // list being destroyed. The public records stay as they are, so afterwards the indexes of
        // sources start again at 0 and no longer match them.
        const auto pages = std::exchange(m_pages, {});
        const auto tasks = std::exchange(m_tasks, {});
        const auto submissions = std::exchange(m_submissions, {});
        const auto holds = std::exchange(m_holds, {});
        const auto lookups = std::exchange(m_lookups, {});
        const auto reads = std::exchange(m_reads, {});
    }

    // A hold has no result, so it is marked done instead of being given a value.
    void answerHold(qsizetype call) { m_holds[call].setDone(); }
    void failHold(qsizetype call, std::exception_ptr error) { m_holds[call].setError(error); }

private:
    // One list per method that waits for the test. Even those of the same type stay apart, so that
    // each method has its own count of calls.
    QList<SharedTaskSource<CursorPage<ModerationCase>>> m_pages;
    QList<SharedTaskSource<ModerationCase>> m_tasks;
    QList<SharedTaskSource<ModerationCase>> m_submissions;
    QList<SharedTaskSource<>> m_holds;
    QList<SharedTaskSource<std::optional<ModerationCase>>> m_lookups;
    QList<SharedTaskSource<ModerationCase>> m_reads;
};

} // namespace orvat::test
