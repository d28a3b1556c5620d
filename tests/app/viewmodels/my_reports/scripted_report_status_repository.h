/*
 * A report repository whose answers come from the test and not from a network. Each call records
 * its argument and returns a task that stays pending until the test answers or fails it by call
 * index, so a test can settle calls in any order. Pages and details are numbered separately, each
 * from 0.
 */
#pragma once

#include <utility>

#include "app/api/report/report_status_repository.h"
#include "framework/async/shared_task.h"

#include <QList>
#include <exception>

namespace orvat::test {

// List pages and records answered by hand, one per call, in call order.
class ScriptedReportStatusRepository final : public ReportStatusRepository
{
public:
    QList<std::optional<QString>> cursors;
    QList<qint64> details;

    QCoro::Task<CursorPage<ReportRecord>> records(std::optional<QString> cursor) override
    {
        cursors.append(cursor);
        // One source is added per recorded cursor, so an index into cursors also names the call to
        // answer.
        m_pages.append(SharedTaskSource<CursorPage<ReportRecord>>());
        return m_pages.last().task().result();
    }
    QCoro::Task<ReportRecord> detail(qint64 id) override
    {
        details.append(id);
        m_details.append(SharedTaskSource<ReportRecord>());
        return m_details.last().task().result();
    }

    void answerPage(qsizetype call, CursorPage<ReportRecord> page)
    {
        m_pages[call].setValue(std::move(page));
    }
    void failPage(qsizetype call, std::exception_ptr error) { m_pages[call].setError(error); }
    void answerDetail(qsizetype call, ReportRecord record)
    {
        m_details[call].setValue(std::move(record));
    }
    void failDetail(qsizetype call, std::exception_ptr error) { m_details[call].setError(error); }

    // Ends the calls never answered (see UnansweredCallsEnd).
    void abandonUnanswered()
    {
        // The members are emptied first and the sources die with these locals, so code that runs
        // as they end finds empty lists.
        const auto pages = std::exchange(m_pages, {});
        const auto details = std::exchange(m_details, {});
    }

private:
    QList<SharedTaskSource<CursorPage<ReportRecord>>> m_pages;
    QList<SharedTaskSource<ReportRecord>> m_details;
};

inline ReportRecord reportRecord(qint64 id, const char *status = "pending")
{
    ReportRecord record;
    record.id = id;
    record.status = QString::fromLatin1(status);
    return record;
}

// The defaults describe a last page: nothing more to load and no cursor.
inline CursorPage<ReportRecord> reportPage(QList<qint64> ids, bool hasMore = false,
                                           std::optional<QString> cursor = std::nullopt)
{
    CursorPage<ReportRecord> page;
    for (qint64 id : ids)
        page.items.append(reportRecord(id));
    page.hasMore = hasMore;
    page.nextCursor = std::move(cursor);
    return page;
}

} // namespace orvat::test
