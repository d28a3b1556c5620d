#pragma once

#include "app/api/community/community_moderation_repository.h"
#include "app/core/errors/api_exception.h"
#include "framework/async/shared_task.h"

#include <QList>

namespace orvat::test {

// Dispositions the test answers by hand, one per call, in call order; each
// call notes the id it was made for.
class ScriptedModerationRepository final : public CommunityModerationRepository
{
public:
    QList<qint64> lookups; // post ids
    QList<qint64> reads;   // case ids

    QCoro::Task<std::optional<ModerationCase>> disposition(qint64 postId) override
    {
        lookups.append(postId);
        m_lookups.append({});
        return m_lookups.last().task().result();
    }
    QCoro::Task<ModerationCase> dispositionById(qint64 caseId) override
    {
        reads.append(caseId);
        m_reads.append({});
        return m_reads.last().task().result();
    }

    void answerLookup(qsizetype call, std::optional<ModerationCase> value)
    {
        m_lookups[call].setValue(std::move(value));
    }
    void failLookup(qsizetype call, const ApiException &error)
    {
        m_lookups[call].setError(std::make_exception_ptr(error));
    }
    void answerRead(qsizetype call, ModerationCase value) { m_reads[call].setValue(std::move(value)); }
    void failRead(qsizetype call, const ApiException &error)
    {
        m_reads[call].setError(std::make_exception_ptr(error));
    }

private:
    QList<SharedTaskSource<std::optional<ModerationCase>>> m_lookups;
    QList<SharedTaskSource<ModerationCase>> m_reads;
};

} // namespace orvat::test
