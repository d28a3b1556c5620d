/*
 * Keeps unpublished drafts on disk as one JSON envelope per scope key. Each store call joins a
 * single serial queue and runs as a static coroutine there, which converts drafts to or from bytes
 * on the thread pool and passes the bytes to the backend, whose disk work also runs on the pool.
 * Errors leave the pool as strings or captured exceptions and are thrown again by the awaiting
 * coroutine. Completing a draft overwrites it with a published marker before deleting the file,
 * and decoding treats that marker as no draft.
 */
#include "post_draft_store.h"

#include "app/core/errors/format_exception.h"
#include "framework/files/private_file.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <qcoro/qcorofuture.h>
#include <stdexcept>

namespace orvat {

namespace {

// Tells the user that the stored content was kept, which holds only while the load path reads and
// nothing on it rewrites or deletes the file.
const QString unreadableText = QStringLiteral("无法读取草稿，原内容已保留");
const QString mismatchText = QStringLiteral("草稿版本或所属场景不匹配");

// What a pool job hands back: errors travel as exception_ptr, since
// QtConcurrent keeps only QException subclasses.
template <typename T> struct PoolOutcome
{
    std::optional<T> value;
    std::exception_ptr error;
};

// Fills exactly one member: the value when the job returns, the error when it throws. With an
// optional T, as in readNow, a filled value holding nothing means the job succeeded without a
// result, which is not the empty value left by a throw.
template <typename T, typename Job> PoolOutcome<T> runCaught(Job job)
{
    try {
        return {job(), nullptr};
    } catch (...) {
        return {std::nullopt, std::current_exception()};
    }
}

// Called after the await, so the job's exception goes on in the awaiting coroutine with its own
// type. The value is dereferenced unchecked, relying on runCaught to have filled it whenever error
// is null.
template <typename T> T takeOutcome(PoolOutcome<T> outcome)
{
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return std::move(*outcome.value);
}

QString ensureDirectory(const QString &directory)
{
    if (makePrivateFolder(directory))
        return {};
    return QStringLiteral("cannot create the drafts directory");
}

// Unpublished texts and photos: private to the user, and a crash leaves the
// last saved draft whole.
QString writeNow(QString directory, QString key, QByteArray text, PrivateFileWrite how)
{
    const QString error =
        writePrivateFile(directory + QLatin1Char('/') + key + QStringLiteral(".json"), text, how);
    return error.isEmpty() ? QString() : QStringLiteral("cannot save the draft file: ") + error;
}

PoolOutcome<std::optional<QByteArray>> readNow(QString directory, QString key)
{
    return runCaught<std::optional<QByteArray>>([&]() -> std::optional<QByteArray> {
        const QString error = ensureDirectory(directory);
        if (!error.isEmpty())
            throw PostDraftFileError(error);
        QFile file(directory + QLatin1Char('/') + key + QStringLiteral(".json"));
        // A missing file is an ordinary answer; only one that exists and cannot be opened is an
        // error.
        if (!file.exists())
            return std::nullopt;
        if (!file.open(QIODevice::ReadOnly))
            throw PostDraftFileError(QStringLiteral("cannot read the draft file: ") +
                                     file.errorString());
        return file.readAll();
    });
}

QString removeNow(QString directory, QString key)
{
    const QString error = ensureDirectory(directory);
    if (!error.isEmpty())
        return error;
    QFile file(directory + QLatin1Char('/') + key + QStringLiteral(".json"));
    if (file.exists() && !file.remove())
        return QStringLiteral("cannot remove the draft file: ") + file.errorString();
    return {};
}

// The envelope's draft, nothing for the published marker.
std::optional<PostDraft> decodeEnvelope(const QByteArray &text, const QString &key)
{
    // Filled inside the try but used after it, so that the mismatch error and those of
    // PostDraft::fromJson get past the catch, which would turn them into the unreadable text.
    std::optional<OrderedJson> draft;
    bool matches = false;
    bool published = false;
    try {
        const OrderedJson json = parseOrderedJson(text);
        if (!json.is_object())
            throw FormatException(unreadableText);
        const auto version = json.find("version");
        const auto scope = json.find("scope");
        // Types are tested before values, so a version of "1" or 1.0 ends as a mismatch. The scope
        // stored in the text must equal the key it was looked up by, so a file copied to another
        // key's name is refused.
        matches = version != json.end() && version->is_number_integer() && *version == 1 &&
                  scope != json.end() && scope->is_string() &&
                  toQString(scope->get<std::string>()) == key;
        if (matches) {
            // An integer marker wins even over a draft in the same envelope; a marker of another
            // type is ignored, and a draft object is then required.
            const auto marker = json.find("published_post_id");
            published = marker != json.end() && marker->is_number_integer();
            if (!published) {
                const auto body = json.find("draft");
                if (body == json.end() || !body->is_object())
                    throw FormatException(unreadableText);
                draft = *body;
            }
        }
    } catch (...) {
        throw FormatException(unreadableText);
    }
    if (!matches)
        throw FormatException(mismatchText);
    if (published)
        return std::nullopt;
    return PostDraft::fromJson(*draft);
}

QByteArray encodeDraftEnvelope(const QString &key, const PostDraft &draft)
{
    OrderedJson envelope = OrderedJson::object();
    envelope["version"] = 1;
    envelope["scope"] = key;
    envelope["draft"] = draft.toJson();
    return toJsonBytes(envelope);
}

// Carries no draft, so writing it over the file also discards the texts and photos. Version and
// scope are still needed, or decodeEnvelope would report a mismatch instead of no draft.
QByteArray encodeMarker(const QString &key, qint64 publishedPostId)
{
    OrderedJson envelope = OrderedJson::object();
    envelope["version"] = 1;
    envelope["scope"] = key;
    envelope["published_post_id"] = publishedPostId;
    return toJsonBytes(envelope);
}

} // namespace

FilePostDraftBackend::FilePostDraftBackend(DirectoryFunction directory, PrivateFileWrite how)
    : m_directory(std::move(directory))
    , m_how(std::move(how))
{}

bool FilePostDraftBackend::isValidKey(const QString &key)
{
    // Keys become file names, and this pattern admits no separators or dots; upper-case hex is
    // refused too.
    static const QRegularExpression pattern(QStringLiteral("^[a-f0-9]{64}$"));
    return pattern.match(key).hasMatch();
}

// Yields the directory alone; the pool jobs append the key and suffix. A malformed key throws
// here, before a job is started.
QString FilePostDraftBackend::fileOf(const QString &key) const
{
    if (!isValidKey(key))
        throw std::invalid_argument("Invalid draft key");
    return m_directory();
}

QCoro::Task<std::optional<QByteArray>> FilePostDraftBackend::read(QString key)
{
    const QString directory = fileOf(key);
    auto job = QtConcurrent::run(readNow, directory, key);
    PoolOutcome<std::optional<QByteArray>> outcome = co_await job;
    co_return takeOutcome(std::move(outcome));
}

QCoro::Task<> FilePostDraftBackend::write(QString key, QByteArray text)
{
    const QString directory = fileOf(key);
    auto job = QtConcurrent::run(writeNow, directory, key, std::move(text), m_how);
    const QString error = co_await job;
    if (!error.isEmpty())
        throw PostDraftFileError(error);
}

QCoro::Task<> FilePostDraftBackend::remove(QString key)
{
    const QString directory = fileOf(key);
    auto job = QtConcurrent::run(removeNow, directory, key);
    const QString error = co_await job;
    if (!error.isEmpty())
        throw PostDraftFileError(error);
}

std::shared_ptr<PostDraftBackend> createPostDraftBackend()
{
    // Evaluated at each file operation, not here, so the path follows the application name in
    // force at that moment.
    return std::make_shared<FilePostDraftBackend>([] {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
               QStringLiteral("/post_drafts_v1");
    });
}

PostDraftStore::PostDraftStore(std::shared_ptr<PostDraftBackend> backend)
    : m_backend(std::move(backend))
{}

QCoro::Task<std::optional<PostDraft>> PostDraftStore::load(PostDraftScope scope)
{
    // The queued function captures the backend instead of the store, and loadNow takes its
    // arguments by value, so the running coroutine needs neither the store's members nor the
    // lambda's captures. The operations below follow the same pattern.
    auto backend = m_backend;
    auto start = [backend, scope] { return loadNow(backend, scope); };
    return m_serial.enqueue(std::move(start));
}

QCoro::Task<> PostDraftStore::save(PostDraftScope scope, PostDraft draft)
{
    auto backend = m_backend;
    auto start = [backend, scope, draft = std::move(draft)] {
        return saveNow(backend, scope, draft);
    };
    return m_serial.enqueue(std::move(start));
}

QCoro::Task<> PostDraftStore::clear(PostDraftScope scope)
{
    auto backend = m_backend;
    auto start = [backend, scope] { return clearNow(backend, scope); };
    return m_serial.enqueue(std::move(start));
}

QCoro::Task<> PostDraftStore::complete(PostDraftScope scope, qint64 publishedPostId)
{
    auto backend = m_backend;
    auto start = [backend, scope, publishedPostId] {
        return completeNow(backend, scope, publishedPostId);
    };
    return m_serial.enqueue(std::move(start));
}

QCoro::Task<std::optional<PostDraft>>
PostDraftStore::loadNow(std::shared_ptr<PostDraftBackend> backend, PostDraftScope scope)
{
    const QString key = scope.storageKey();
    const std::optional<QByteArray> text = co_await backend->read(key);
    if (!text)
        co_return std::nullopt;
    // Base64 of nine photos takes long enough to stall the window.
    auto job = QtConcurrent::run([text = *text, key] {
        return runCaught<std::optional<PostDraft>>([&] { return decodeEnvelope(text, key); });
    });
    PoolOutcome<std::optional<PostDraft>> outcome = co_await job;
    co_return takeOutcome(std::move(outcome));
}

QCoro::Task<> PostDraftStore::saveNow(std::shared_ptr<PostDraftBackend> backend,
                                      PostDraftScope scope, PostDraft draft)
{
    // Checked when the save's turn in the queue comes, not at the call; an id of spaces counts as
    // missing.
    if (scope.accountId.trimmed().isEmpty())
        throw PostDraftStateError(QStringLiteral("账号尚未恢复"));
    const QString key = scope.storageKey();
    // Encoding leaves the calling thread for the same reason as decoding in loadNow. The write
    // starts only after it, so a failed encoding leaves the stored draft alone.
    auto job = QtConcurrent::run(
        [key, draft = std::move(draft)] { return encodeDraftEnvelope(key, draft); });
    QByteArray text = co_await job;
    co_await backend->write(key, std::move(text));
}

QCoro::Task<> PostDraftStore::clearNow(std::shared_ptr<PostDraftBackend> backend,
                                       PostDraftScope scope)
{
    co_await backend->remove(scope.storageKey());
}

QCoro::Task<> PostDraftStore::completeNow(std::shared_ptr<PostDraftBackend> backend,
                                          PostDraftScope scope, qint64 publishedPostId)
{
    const QString key = scope.storageKey();
    bool marked = false;
    try {
        // The marker must go first. If post 42 is published and the app ends before the removal,
        // the file holds published_post_id 42 and the next load returns nothing, where the other
        // order could leave the full draft.
        co_await backend->write(key, encodeMarker(key, publishedPostId));
        marked = true;
    } catch (...) {
        // Without the marker, a failing remove below reports the failure.
    }
    // Either step alone is enough for success. When both fail, the removal's error is thrown and
    // the marker's is dropped.
    try {
        co_await backend->remove(key);
    } catch (...) {
        // The marker on disk already keeps the draft from coming back.
        if (!marked)
            throw;
    }
}

std::shared_ptr<PostDraftStore> makePostDraftStore(Ref &)
{
    return std::make_shared<PostDraftStore>(createPostDraftBackend());
}

} // namespace orvat
