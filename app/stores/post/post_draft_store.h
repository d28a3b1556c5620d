#pragma once

#include "framework/async/serial_queue.h"
#include "framework/files/private_file.h"
#include "framework/state/provider.h"
#include "post_draft.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace orvat {

// A draft operation that cannot run in the store's current state
// ("账号尚未恢复": no signed-in account to own the draft).
class PostDraftStateError : public std::runtime_error
{
public:
    explicit PostDraftStateError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// A disk error of the draft files; message() names the file and the cause.
class PostDraftFileError : public std::runtime_error
{
public:
    explicit PostDraftFileError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Where draft texts live, one per storage key. Every key must be 64
// lower-case hex characters, else std::invalid_argument "Invalid draft key"
// before anything touches the disk.
class PostDraftBackend
{
public:
    virtual ~PostDraftBackend() = default;
    // The stored UTF-8 text, or nothing when there is none.
    virtual QCoro::Task<std::optional<QByteArray>> read(QString key) = 0;
    // Replaces the stored text as a whole, or leaves the old one.
    virtual QCoro::Task<> write(QString key, QByteArray text) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

// One "<key>.json" file per key in the drafts directory, which only the user
// may enter (0700). A write goes to "<key>.json.tmp", private (0600) before
// any byte, is flushed to disk and renamed over the file, and the directory
// is flushed, so a crash never leaves half a draft nor brings back an older
// one after "saved"; the temporary file never outlives the write. The file
// work runs on the thread pool: a draft of nine photos is tens of MB.
class FilePostDraftBackend final : public PostDraftBackend
{
public:
    using DirectoryFunction = std::function<QString()>;

    // `how` reaches the disk; tests replace the rename or the flushes.
    explicit FilePostDraftBackend(DirectoryFunction directory, PrivateFileWrite how = {});

    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<> write(QString key, QByteArray text) override;
    QCoro::Task<> remove(QString key) override;

    static bool isValidKey(const QString &key);

private:
    // Checks the key and creates the directory (on every call: it may have
    // been removed since); the path of the key's file.
    QString fileOf(const QString &key) const;

    DirectoryFunction m_directory;
    PrivateFileWrite m_how;
};

// The application data directory + "/post_drafts_v1".
std::shared_ptr<PostDraftBackend> createPostDraftBackend();

// All draft reads and writes of the app, one after the other whatever their
// scope. Each caller gets its own result or error; a failure never blocks the
// next operation.
class PostDraftStore
{
public:
    explicit PostDraftStore(std::shared_ptr<PostDraftBackend> backend);

    // Nothing when there is no file or it holds the published marker.
    // FormatException "无法读取草稿，原内容已保留" for a text that is not a
    // draft envelope, "草稿版本或所属场景不匹配" for another version or scope,
    // and PostDraft::fromJson's errors. Never changes the file.
    QCoro::Task<std::optional<PostDraft>> load(PostDraftScope scope);
    // PostDraftStateError "账号尚未恢复" without an account id.
    QCoro::Task<> save(PostDraftScope scope, PostDraft draft);
    QCoro::Task<> clear(PostDraftScope scope);
    QCoro::Task<> remove(PostDraftScope scope) { return clear(std::move(scope)); }
    // Retires the draft of a published post: no file, or one holding only the
    // published marker. Fails only when neither the marker nor the removal
    // could be written.
    QCoro::Task<> complete(PostDraftScope scope, qint64 publishedPostId);

    // Completes when every operation enqueued so far has ended.
    QCoro::Task<> whenIdle() const { return m_serial.whenIdle(); }

private:
    static QCoro::Task<std::optional<PostDraft>> loadNow(std::shared_ptr<PostDraftBackend> backend,
                                                         PostDraftScope scope);
    static QCoro::Task<> saveNow(std::shared_ptr<PostDraftBackend> backend, PostDraftScope scope,
                                 PostDraft draft);
    static QCoro::Task<> clearNow(std::shared_ptr<PostDraftBackend> backend, PostDraftScope scope);
    static QCoro::Task<> completeNow(std::shared_ptr<PostDraftBackend> backend,
                                     PostDraftScope scope, qint64 publishedPostId);

    std::shared_ptr<PostDraftBackend> m_backend;
    SerialQueue m_serial;
};

std::shared_ptr<PostDraftStore> makePostDraftStore(Ref &ref);
// App-wide: one chain of draft operations for every composer of the run.
inline const Provider<std::shared_ptr<PostDraftStore>> postDraftStoreProvider(makePostDraftStore);

} // namespace orvat
