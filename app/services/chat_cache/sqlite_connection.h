#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace orvat {

class SqliteConnection;

// A prepared statement borrowed from its connection's cache. Every value
// reaches SQL through a bound parameter; the statement is reset and its
// bindings cleared when the borrow ends, so a half-read query never holds a
// lock past its use. Columns and parameters are numbered as SQLite does
// (parameters from 1, columns from 0).
class SqliteStatement
{
public:
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    SqliteStatement &operator=(SqliteStatement &&) = delete;
    ~SqliteStatement();

    SqliteStatement &bind(int index, qint64 value);
    SqliteStatement &bind(int index, const QString &value);
    SqliteStatement &bindBlob(int index, QByteArrayView value);

    // Steps once: true when a row is ready.
    bool next();
    // Steps to the end, for statements that return no rows.
    void run();

    qint64 integer(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;

private:
    friend class SqliteConnection;
    SqliteStatement(sqlite3 *db, sqlite3_stmt *statement, bool *borrowed);
    void check(int rc, const char *step) const;

    sqlite3 *m_db;
    sqlite3_stmt *m_statement;
    bool *m_borrowed;
};

// One SQLite connection, used from one thread at a time (the chat cache's
// worker). Statements are prepared once per SQL text and kept.
class SqliteConnection
{
public:
    // Opens the file, creating it; fails with ChatCacheStorageError.
    static std::unique_ptr<SqliteConnection> open(const QString &path);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    // Runs SQL without parameters or rows (pragmas, schema statements).
    void exec(const char *sql);
    // The cached statement for `sql` (a program-long constant text). One
    // borrow of a statement at a time: a second one while the first lives is
    // a programming error (std::logic_error).
    SqliteStatement statement(const char *sql);

    // BEGIN IMMEDIATE now; COMMIT on commit(), ROLLBACK when left without it.
    class Transaction
    {
    public:
        explicit Transaction(SqliteConnection &connection);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        void commit();

    private:
        SqliteConnection &m_connection;
        bool m_done = false;
    };

private:
    explicit SqliteConnection(sqlite3 *handle);

    struct Prepared
    {
        sqlite3_stmt *statement = nullptr;
        bool borrowed = false;
    };

    sqlite3 *m_handle;
    std::unordered_map<std::string, std::unique_ptr<Prepared>> m_statements;
};

} // namespace orvat
