#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace orvat::standin {

// A failure of the database itself (not of a request).
class StoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class Statement;

// One SQLite connection on the caller's thread. Every value reaches SQL
// through a bound parameter of a prepared statement.
class Database
{
public:
    // Opens (creating) the file; foreign keys on, WAL journal.
    static std::unique_ptr<Database> open(const QString &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void exec(const char *sql);
    Statement prepare(const char *sql);
    qint64 lastInsertId() const;
    int changes() const;

    // Commits on commit(); rolls back when left without it. A savepoint, so
    // transactions nest.
    class Transaction
    {
    public:
        explicit Transaction(Database &db);
        ~Transaction();
        void commit();

    private:
        Database &m_db;
        bool m_done = false;
    };

private:
    explicit Database(sqlite3 *handle);
    friend class Statement;
    sqlite3 *m_handle;
};

class Statement
{
public:
    Statement(Statement &&other) noexcept;
    ~Statement();

    // Parameters are numbered from 1.
    Statement &bind(int index, qint64 value);
    Statement &bind(int index, int value) { return bind(index, static_cast<qint64>(value)); }
    Statement &bind(int index, bool value) { return bind(index, static_cast<qint64>(value)); }
    Statement &bind(int index, const QString &value);
    Statement &bind(int index, const std::optional<QString> &value);
    Statement &bind(int index, const std::optional<qint64> &value);
    Statement &bindBlob(int index, const QByteArray &value);
    Statement &bindNull(int index);

    // Binds every argument in order, from parameter 1.
    template <typename... Args> Statement &bindAll(const Args &...args)
    {
        int index = 0;
        (bind(++index, args), ...);
        return *this;
    }

    // Steps once: true when a row is ready.
    bool next();
    // Steps to the end, for statements that return no rows.
    void run();

    qint64 integer(int column) const;
    bool flag(int column) const { return integer(column) != 0; }
    QString text(int column) const;
    std::optional<QString> optionalText(int column) const;
    std::optional<qint64> optionalInteger(int column) const;
    QByteArray blob(int column) const;
    bool isNull(int column) const;

private:
    Statement(sqlite3 *db, sqlite3_stmt *statement);
    friend class Database;
    void check(int rc) const;

    sqlite3 *m_db;
    sqlite3_stmt *m_statement;
};

} // namespace orvat::standin
