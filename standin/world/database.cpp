/*
 * Wraps an SQLite connection and its prepared statements so that handles are released by
 * destructors and failures surface as StoreError. A query goes from prepare() through the bind
 * calls to next(), and the column readers then work on the current row until the next step.
 * Transactions are savepoints on the same connection, so they cover every statement run on it
 * meanwhile.
 */
#include "database.h"

#include <sqlite3.h>

namespace orvat::standin {

namespace {
// Reads the connection's latest error, so it has to run before another call on that connection
// replaces the message.
[[noreturn]] void fail(sqlite3 *db, const char *what)
{
    throw StoreError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}
} // namespace

std::unique_ptr<Database> Database::open(const QString &path)
{
    sqlite3 *handle = nullptr;
    const QByteArray file = path.toUtf8();
    // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use it at
    // the same time.
    const int rc =
        sqlite3_open_v2(file.constData(), &handle,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails; it holds the message and
        // still has to be closed. The text is copied first because closing frees it.
        const std::string message = handle ? sqlite3_errmsg(handle) : "out of memory";
        sqlite3_close(handle);
        throw StoreError("cannot open the stand-in database: " + message);
    }
    std::unique_ptr<Database> db(new Database(handle));
    // Waits up to 2000 ms for a lock held by another connection before giving up with an error.
    sqlite3_busy_timeout(handle, 2000);
    // SQLite enforces foreign keys per connection; without this the ON DELETE CASCADE clauses of
    // the tables could do nothing.
    db->exec("PRAGMA foreign_keys = ON");
    db->exec("PRAGMA journal_mode = WAL");
    db->exec("PRAGMA synchronous = NORMAL");
    db->exec("PRAGMA secure_delete = ON");
    return db;
}

Database::Database(sqlite3 *handle)
    : m_handle(handle)
{}

Database::~Database()
{
    // Unlike sqlite3_close, this accepts statements still open and delays the real close until the
    // last one is finalized.
    sqlite3_close_v2(m_handle);
}

void Database::exec(const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_handle, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw StoreError("sql: " + message);
    }
}

Statement Database::prepare(const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    // Compiles just the first statement in `sql`; text after its semicolon is ignored, so scripts
    // belong in exec().
    if (sqlite3_prepare_v2(m_handle, sql, -1, &statement, nullptr) != SQLITE_OK)
        fail(m_handle, "prepare");
    return Statement(m_handle, statement);
}

qint64 Database::lastInsertId() const
{
    // An insert skipped by OR IGNORE does not change this value, which then still belongs to an
    // earlier insert.
    return sqlite3_last_insert_rowid(m_handle);
}

int Database::changes() const
{
    return sqlite3_changes(m_handle);
}

Database::Transaction::Transaction(Database &db)
    : m_db(db)
{
    // Nested transactions share the name; SQLite picks the innermost match, so an inner commit or
    // rollback leaves the outer savepoint open.
    m_db.exec("SAVEPOINT standin_tx");
}

Database::Transaction::~Transaction()
{
    // ROLLBACK TO undoes the changes but keeps the savepoint, hence the RELEASE. This calls SQLite
    // directly because exec() can throw, and an exception leaving a destructor ends the program.
    if (!m_done)
        sqlite3_exec(m_db.m_handle, "ROLLBACK TO standin_tx; RELEASE standin_tx", nullptr, nullptr,
                     nullptr);
}

void Database::Transaction::commit()
{
    m_db.exec("RELEASE standin_tx");
    // Set after the release has succeeded; if that throws, the destructor still rolls back.
    m_done = true;
}

Statement::Statement(sqlite3 *db, sqlite3_stmt *statement)
    : m_db(db)
    , m_statement(statement)
{}

Statement::Statement(Statement &&other) noexcept
    : m_db(other.m_db)
    , m_statement(other.m_statement)
{
    // Finalizing a null statement does nothing, so the moved-from object cannot finalize the
    // statement a second time.
    other.m_statement = nullptr;
}

Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

void Statement::check(int rc) const
{
    if (rc != SQLITE_OK)
        fail(m_db, "bind");
}

Statement &Statement::bind(int index, qint64 value)
{
    check(sqlite3_bind_int64(m_statement, index, value));
    return *this;
}

Statement &Statement::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, as `utf8` is gone on return. A null QString is
    // stored as empty text, not as NULL.
    check(sqlite3_bind_text(m_statement, index, utf8.constData(), static_cast<int>(utf8.size()),
                            SQLITE_TRANSIENT));
    return *this;
}

Statement &Statement::bind(int index, const std::optional<QString> &value)
{
    return value ? bind(index, *value) : bindNull(index);
}

Statement &Statement::bind(int index, const std::optional<qint64> &value)
{
    return value ? bind(index, *value) : bindNull(index);
}

Statement &Statement::bindBlob(int index, const QByteArray &value)
{
    check(sqlite3_bind_blob64(m_statement, index, value.constData(),
                              static_cast<sqlite3_uint64>(value.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement &Statement::bindNull(int index)
{
    check(sqlite3_bind_null(m_statement, index));
    return *this;
}

bool Statement::next()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Everything but a row or the end lands here, including a broken constraint and a lock that
    // outlasted the busy timeout.
    fail(m_db, "step");
}

void Statement::run()
{
    while (next()) {
    }
}

qint64 Statement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

QString Statement::text(int column) const
{
    // The text is fetched before its size because fetching may convert the value, and the size
    // must be that of the converted form.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return bytes ? QString::fromUtf8(bytes, size) : QString();
}

std::optional<QString> Statement::optionalText(int column) const
{
    // The type is checked before the value is read, since a conversion during reading would make
    // the type unreliable.
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

std::optional<qint64> Statement::optionalInteger(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return integer(column);
}

QByteArray Statement::blob(int column) const
{
    const void *bytes = sqlite3_column_blob(m_statement, column);
    const int size = sqlite3_column_bytes(m_statement, column);
    // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both give an
    // empty array; isNull() tells them apart.
    return bytes ? QByteArray(static_cast<const char *>(bytes), size) : QByteArray();
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

} // namespace orvat::standin
