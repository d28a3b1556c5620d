/*
 * Wraps the SQLite C interface in owning types that turn error codes into ChatCacheStorageError.
 * SqliteConnection compiles each SQL text once and lends it out as a SqliteStatement, whose
 * destructor makes it ready for the next borrower. The usual order is statement(), bind, then
 * next() with the column readers, or run(). Borrowed statements and transactions point into the
 * connection, so they must end before it does.
 */
#include "sqlite_connection.h"

#include "chat_cache_errors.h"

#include <sqlite3.h>
#include <stdexcept>
#include <utility>

namespace orvat {

namespace {

// SQLite keeps only the latest error of a connection, so this has to run before any other call on
// `db`.
[[noreturn]] void fail(sqlite3 *db, const char *step)
{
    throw ChatCacheStorageError(
        QStringLiteral("sqlite %1 failed: %2")
            .arg(QLatin1String(step),
                 QString::fromUtf8(db ? sqlite3_errmsg(db) : "no connection")));
}

} // namespace

SqliteStatement::SqliteStatement(sqlite3 *db, sqlite3_stmt *statement, bool *borrowed)
    : m_db(db)
    , m_statement(statement)
    , m_borrowed(borrowed)
{
    *m_borrowed = true;
}

// The source gives up both pointers; otherwise its destructor would reset the statement and end
// the borrow while the new object still uses it.
SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_db(other.m_db)
    , m_statement(std::exchange(other.m_statement, nullptr))
    , m_borrowed(std::exchange(other.m_borrowed, nullptr))
{}

SqliteStatement::~SqliteStatement()
{
    // The result of the reset is ignored because it only repeats an error that next() has already
    // thrown.
    if (m_statement) {
        sqlite3_reset(m_statement);
        // A reset keeps the bound values, so without this the next borrower would inherit any
        // parameter it does not bind itself.
        sqlite3_clear_bindings(m_statement);
        *m_borrowed = false;
    }
}

void SqliteStatement::check(int rc, const char *step) const
{
    if (rc != SQLITE_OK)
        fail(m_db, step);
}

SqliteStatement &SqliteStatement::bind(int index, qint64 value)
{
    check(sqlite3_bind_int64(m_statement, index, value), "bind");
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // The length counts UTF-8 bytes, not characters: "é" passes 2. SQLITE_TRANSIENT makes SQLite
    // copy them, as `utf8` ends with this call. A null QString binds as empty text, not as NULL.
    check(
        sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT),
        "bind");
    return *this;
}

SqliteStatement &SqliteStatement::bindBlob(int index, QByteArrayView value)
{
    // A zero-length blob still binds as a blob, never as NULL.
    static const char empty = 0;
    check(sqlite3_bind_blob(m_statement, index, value.isEmpty() ? &empty : value.data(),
                            int(value.size()), SQLITE_TRANSIENT),
          "bind");
    return *this;
}

bool SqliteStatement::next()
{
    // Do not step again after false: SQLite would start the statement afresh.
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(m_db, "step");
}

void SqliteStatement::run()
{
    while (next()) {
    }
}

qint64 SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

QString SqliteStatement::text(int column) const
{
    // The text is fetched before its size, so that the size is that of the UTF-8 form. The bytes
    // are copied because SQLite's pointer ends with the next step or reset. NULL gives a null
    // string.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column));
}

QByteArray SqliteStatement::blob(int column) const
{
    // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both read as an
    // empty array.
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    return QByteArray(bytes, sqlite3_column_bytes(m_statement, column));
}

std::unique_ptr<SqliteConnection> SqliteConnection::open(const QString &path)
{
    sqlite3 *handle = nullptr;
    const QByteArray file = path.toUtf8();
    // NOMUTEX drops SQLite's own lock on the connection, which is why callers must keep to one
    // thread at a time.
    const int rc =
        sqlite3_open_v2(file.constData(), &handle,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still leave a handle: its message is read first, then it is closed.
        // Closing null does nothing.
        const QString reason = QString::fromUtf8(handle ? sqlite3_errmsg(handle) : "out of memory");
        sqlite3_close(handle);
        throw ChatCacheStorageError(QStringLiteral("sqlite open failed: %1").arg(reason));
    }
    return std::unique_ptr<SqliteConnection>(new SqliteConnection(handle));
}

SqliteConnection::SqliteConnection(sqlite3 *handle)
    : m_handle(handle)
{}

SqliteConnection::~SqliteConnection()
{
    // Statements are finalized first, since sqlite3_close_v2() keeps a connection alive while any
    // remain.
    for (auto &[sql, prepared] : m_statements)
        sqlite3_finalize(prepared->statement);
    sqlite3_close_v2(m_handle);
}

void SqliteConnection::exec(const char *sql)
{
    if (sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(m_handle, "exec");
}

SqliteStatement SqliteConnection::statement(const char *sql)
{
    auto found = m_statements.find(sql);
    if (found == m_statements.end()) {
        auto prepared = std::make_unique<Prepared>();
        if (sqlite3_prepare_v3(m_handle, sql, -1, SQLITE_PREPARE_PERSISTENT, &prepared->statement,
                               nullptr) != SQLITE_OK)
            fail(m_handle, "prepare");
        // Stored only after a successful prepare, so a text that failed is compiled again on the
        // next call.
        found = m_statements.emplace(sql, std::move(prepared)).first;
    }
    Prepared &prepared = *found->second;
    if (prepared.borrowed)
        throw std::logic_error("a chat cache statement is already in use");
    return SqliteStatement(m_handle, prepared.statement, &prepared.borrowed);
}

SqliteConnection::Transaction::Transaction(SqliteConnection &connection)
    : m_connection(connection)
{
    // Takes the write lock at once instead of at the first write. If this throws, no object exists
    // and no rollback follows.
    m_connection.exec("BEGIN IMMEDIATE");
}

SqliteConnection::Transaction::~Transaction()
{
    // Calls SQLite directly because exec() can throw, which a destructor must not do.
    if (!m_done)
        sqlite3_exec(m_connection.m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteConnection::Transaction::commit()
{
    m_connection.exec("COMMIT");
    // Set only after COMMIT succeeded, so a failed commit is rolled back by the destructor.
    m_done = true;
}

} // namespace orvat
