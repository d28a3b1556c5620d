/*
 * Wraps QtKeychain's signal-based jobs as coroutines. The read, write and delete functions each
 * prepare a job and await run(), which starts it, waits for finished and copies error, message and
 * text into a KeychainResult. The strings are taken by value so that they stay alive in the
 * coroutine while it waits.
 */
#include "keychain_jobs.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace orvat {

namespace {
KeychainResult::Status statusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return KeychainResult::Status::Ok;
    case QKeychain::EntryNotFound:
        return KeychainResult::Status::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return KeychainResult::Status::Unavailable;
    // Includes a refusal by the user, such as AccessDeniedByUser.
    default:
        return KeychainResult::Status::Failed;
    }
}

// Runs a prepared job to its end; the job is ours to delete.
QCoro::Task<KeychainResult> run(QKeychain::Job *job)
{
    // The job would otherwise delete itself after finishing, while its error and text are still to
    // be read below.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    KeychainResult result;
    result.status = statusOf(job->error());
    result.message = job->errorString();
    if (auto read = qobject_cast<QKeychain::ReadPasswordJob *>(job))
        result.text = read->textData();
    // Not a plain delete: this can still be running inside the job's own finished signal.
    job->deleteLater();
    co_return result;
}
} // namespace

QCoro::Task<KeychainResult> readKeychainEntry(QString service, QString key)
{
    auto job = new QKeychain::ReadPasswordJob(service);
    job->setKey(key);
    co_return co_await run(job);
}

QCoro::Task<KeychainResult> writeKeychainEntry(QString service, QString key, QString value)
{
    auto job = new QKeychain::WritePasswordJob(service);
    job->setKey(key);
    job->setTextData(value);
    co_return co_await run(job);
}

QCoro::Task<KeychainResult> deleteKeychainEntry(QString service, QString key)
{
    auto job = new QKeychain::DeletePasswordJob(service);
    job->setKey(key);
    KeychainResult result = co_await run(job);
    // Deleting what is not there succeeds.
    if (result.status == KeychainResult::Status::NotFound)
        result.status = KeychainResult::Status::Ok;
    co_return result;
}

} // namespace orvat
