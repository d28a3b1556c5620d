/*
 * Pages through the account's reports with a cursor and keeps the list, the error text and the
 * paging state for whoever listens to changed(). reload() and loadMore() both enter run(), which
 * takes a generation number, awaits the repository and applies the answer only if the state still
 * lives, no newer run has started and the identity is unchanged. Success replaces or extends the
 * list; failure sets the error text.
 */
#include "my_reports_state.h"

#include "app/api/report/report_status_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/session/session_store.h"

#include <QHash>

namespace orvat {

namespace {

const QString kLoadFailed = QStringLiteral("举报记录加载失败，请重试");

// `page` after `shown`, a repeated id taking the earlier one's place.
QList<ReportRecord> merged(QList<ReportRecord> shown, const QList<ReportRecord> &page)
{
    // Maps each id to its index in `shown`. With ids 5, 4 shown and a page of 4, 3, the new 4
    // overwrites index 1 and 3 is appended, giving 5, 4, 3.
    QHash<qint64, qsizetype> at;
    at.reserve(shown.size() + page.size());
    for (qsizetype i = 0; i < shown.size(); ++i)
        at.insert(shown[i].id, i);
    for (const ReportRecord &record : page) {
        if (const auto it = at.constFind(record.id); it != at.constEnd()) {
            shown[*it] = record;
            continue;
        }
        at.insert(record.id, shown.size());
        shown.append(record);
    }
    return shown;
}

} // namespace

MyReportsState::MyReportsState(ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_identity(container.read(sessionIdentityProvider))
{
    m_identityWatch = container.listen(sessionIdentityProvider,
                                       [this](const SessionIdentity &) { emit changed(); });
}

MyReportsState::~MyReportsState() = default;

bool MyReportsState::identityChanged() const
{
    return currentIdentity() != m_identity;
}

SessionIdentity MyReportsState::currentIdentity() const
{
    return m_container.read(sessionIdentityProvider);
}

QCoro::Task<> MyReportsState::reload()
{
    return run(this, false);
}

QCoro::Task<> MyReportsState::loadMore()
{
    return run(this, true);
}

QCoro::Task<> MyReportsState::run(QPointer<MyReportsState> self, bool more)
{
    // Another account's list is never asked for.
    if (self->identityChanged())
        co_return;
    // Without a cursor "more" would read the first page again.
    if (more && (self->m_loading || !self->m_hasMore || !self->m_nextCursor))
        co_return;
    // A reload may start while a load is running; the higher number tells the older one, after its
    // await, to leave the fields alone, m_loading included.
    const quint64 generation = ++self->m_generation;
    self->m_loading = true;
    self->m_error.clear();
    if (!more)
        self->m_records.clear();
    emit self->changed();

    const std::optional<QString> cursor = more ? self->m_nextCursor : std::nullopt;
    const auto repository = self->m_container.read(reportStatusRepositoryProvider);
    std::optional<CursorPage<ReportRecord>> page;
    // Kept until the checks below have passed, so a load that was overtaken or belongs to a former
    // account reports no error.
    std::exception_ptr failure;
    try {
        page = co_await repository->records(cursor);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->m_generation != generation)
        co_return;
    if (self->identityChanged()) {
        self->m_loading = false;
        emit self->changed();
        co_return;
    }
    if (page) {
        self->m_records = merged(more ? self->m_records : QList<ReportRecord>(), page->items);
        self->m_nextCursor = page->nextCursor;
        self->m_hasMore = page->hasMore;
    } else {
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException &error) {
            const std::optional<int> status = error.statusCode();
            // These two statuses empty the list and end paging; other failures keep the records
            // and cursor as they stand.
            if (status == 403 || status == 404) {
                self->m_records.clear();
                self->m_hasMore = false;
                self->m_nextCursor.reset();
            }
            self->m_error = error.message();
        } catch (...) {
            self->m_error = kLoadFailed;
        }
    }
    self->m_loading = false;
    emit self->changed();
}

} // namespace orvat
