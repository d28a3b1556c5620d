/*
 * Loads and saves the creator settings and submits changes of the main interests. The request
 * coroutines are static and take `self` with a lifetime handle, so after an await they test
 * `alive` before they touch the object. An interest change passes through three steps:
 * submitInterestChange() picks the key and stores the submission, submitting() sends it and
 * updates the state, and tracking() clears m_inFlight and, on success, m_attempt.
 */
#include "creator_settings_view_model.h"

#include <QUuid>
#include <stdexcept>

namespace orvat {

namespace {

// The co_return is never reached but makes this a coroutine, so the failure arrives when the task
// is awaited instead of being thrown at the call.
QCoro::Task<> failWith(std::exception_ptr failure)
{
    std::rethrow_exception(failure);
    co_return;
}

QCoro::Task<CreatorSettings> fetchSettings(std::shared_ptr<CreatorSettingsRepository> repository)
{
    co_return co_await repository->fetchSettings();
}

} // namespace

QCoro::Task<CreatorSettings> CreatorSettingsViewModel::fetchForSession()
{
    return fetchSettings(ref().read(creatorSettingsRepositoryProvider));
}

// User u1, generation 2, version 5, base a,b and requested a,c give "u1|2|5|a,b|a,c". The order of
// the ids counts, so b,a is a different change.
QString CreatorSettingsViewModel::interestChangeFingerprint(const SessionIdentity &identity,
                                                            qint64 interestVersion,
                                                            const QStringList &baseIds,
                                                            const QStringList &requestedIds)
{
    return QStringList{identity.userId.value_or(QString()), QString::number(identity.generation),
                       QString::number(interestVersion), baseIds.join(QLatin1Char(',')),
                       requestedIds.join(QLatin1Char(','))}
        .join(QLatin1Char('|'));
}

std::optional<QString> CreatorSettingsViewModel::storedAttemptKey() const
{
    return m_attempt ? std::optional<QString>(m_attempt->key) : std::nullopt;
}

QCoro::Task<> CreatorSettingsViewModel::save(CreatorSettings settings)
{
    return saving(this, lifetime(), currentSessionIdentity(), state(),
                  ref().read(creatorSettingsRepositoryProvider), std::move(settings));
}

QCoro::Task<>
CreatorSettingsViewModel::saving(CreatorSettingsViewModel *self, NotifierLifetime alive,
                                 SessionIdentity identity, AsyncValue<CreatorSettings> previous,
                                 std::shared_ptr<CreatorSettingsRepository> repository,
                                 CreatorSettings settings)
{
    self->setState(previous.reloading());
    try {
        auto pending = repository->updateSettings(std::move(settings));
        const CreatorSettings saved = co_await std::move(pending);
        if (alive)
            self->publishIfCurrent(identity, AsyncValue<CreatorSettings>::data(saved));
    } catch (...) {
        if (alive)
            self->publishIfCurrent(identity,
                                   AsyncValue<CreatorSettings>::error(std::current_exception())
                                       .withPreviousValue(previous));
        // The caller's await fails as well, even when nothing was published.
        throw;
    }
}

QCoro::Task<> CreatorSettingsViewModel::submitInterestChange(QStringList baseInterestIds,
                                                             qint64 interestVersion,
                                                             SessionIdentity identity,
                                                             QStringList requestedInterestIds)
{
    if (!isCurrentSession(identity))
        return failWith(std::make_exception_ptr(CreatorSettingsSessionChangedException()));
    // Built before the lists are moved into the submission below.
    const QString fingerprint =
        interestChangeFingerprint(identity, interestVersion, baseInterestIds, requestedInterestIds);
    if (m_inFlight && !m_inFlight->isDone())
        return m_inFlight->result();
    // A different interestVersion alone is enough for a new key.
    if (!m_attempt || m_attempt->fingerprint != fingerprint)
        m_attempt =
            InterestChangeAttempt{fingerprint, QUuid::createUuid().toString(QUuid::WithoutBraces)};
    SharedTask<> submission(submitting(this, lifetime(), identity, std::move(baseInterestIds),
                                       interestVersion, m_attempt->key,
                                       std::move(requestedInterestIds)));
    // Stored before tracking() starts, because tracking() compares it with its own submission and,
    // on no match, clears nothing.
    m_inFlight = submission;
    return tracking(this, lifetime(), submission);
}

QCoro::Task<> CreatorSettingsViewModel::tracking(CreatorSettingsViewModel *self,
                                                 NotifierLifetime alive, SharedTask<> submission)
{
    try {
        co_await submission.result();
    } catch (...) {
        // The attempt stays: a retry with the same inputs sends its key again.
        if (alive && self->m_inFlight == submission)
            self->m_inFlight.reset();
        throw;
    }
    // Once a submission is done, a new call may replace it before this resumes; the comparison
    // keeps a late tracker from clearing the newer submission and its key.
    if (alive && self->m_inFlight == submission) {
        self->m_inFlight.reset();
        self->m_attempt.reset();
    }
}

QCoro::Task<> CreatorSettingsViewModel::submitting(CreatorSettingsViewModel *self,
                                                   NotifierLifetime alive, SessionIdentity identity,
                                                   QStringList baseIds, qint64 interestVersion,
                                                   QString key, QStringList requestedIds)
{
    const CreatorSettings *value = self->state().valueOrNull();
    if (!value)
        throw std::logic_error("创作者设置尚未加载");
    // A copy, since setState() below replaces the state that `value` points into.
    const CreatorSettings current = *value;
    self->setState(self->state().reloading());
    std::shared_ptr<CreatorSettingsRepository> repository =
        self->ref().read(creatorSettingsRepositoryProvider);
    try {
        if (!self->isCurrentSession(identity))
            throw CreatorSettingsSessionChangedException();
        auto pending =
            repository->submitInterestChange(baseIds, interestVersion, key, requestedIds);
        const CreatorInterestChange change = co_await std::move(pending);
        // An answer that arrives after the account changed is reported as a failure and not
        // published, as it belongs to the former session.
        if (!alive || !self->isCurrentSession(identity))
            throw CreatorSettingsSessionChangedException();
        CreatorSettings next = current;
        next.pendingInterestChange = change;
        self->setState(AsyncValue<CreatorSettings>::data(next));
    } catch (...) {
        // Unlike save(), the old value returns as plain data without the error; the caller learns
        // of the failure from the rethrow.
        if (alive && self->isCurrentSession(identity))
            self->setState(AsyncValue<CreatorSettings>::data(current));
        throw;
    }
}

} // namespace orvat
