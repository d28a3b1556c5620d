/*
 * Keeps feedback tickets in a table of their own and turns its rows back into tickets. The table
 * allows one row per account and key, so a caller asks byKey first and calls open only when
 * nothing came back. The status, creation time and id are set on opening, whatever the caller put
 * there.
 */
#include "feedback_tickets.h"

#include "world/database.h"

namespace orvat::standin {

namespace {

// Reads by position, so the SELECT in byKey must list its columns in this same order, from id at 0
// to created_at at 10.
FeedbackTicket ticketOf(Statement &row)
{
    FeedbackTicket t;
    t.id = row.integer(0);
    t.userId = row.integer(1);
    t.idempotencyKey = row.text(2);
    t.fingerprint = row.text(3);
    t.feedbackType = row.text(4);
    t.content = row.text(5);
    t.contactPhone = row.optionalText(6);
    t.evidenceJson = row.text(7);
    t.withDiagnostics = row.flag(8);
    t.status = row.text(9);
    t.createdAt = row.integer(10);
    return t;
}

} // namespace

// IF NOT EXISTS leaves a table already there as it is, so a column added to this text would not
// reach it.
FeedbackTickets::FeedbackTickets(Database &db)
    : m_db(db)
{
    // Its own table, so a world made before feedback gains it on start.
    m_db.exec(R"sql(
CREATE TABLE IF NOT EXISTS feedback_tickets (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    idempotency_key TEXT NOT NULL,
    fingerprint TEXT NOT NULL,
    feedback_type TEXT NOT NULL,
    content TEXT NOT NULL,
    contact_phone TEXT,
    evidence TEXT NOT NULL,
    with_diagnostics INTEGER NOT NULL,
    status TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    UNIQUE (user_id, idempotency_key)
))sql");
}

std::optional<FeedbackTicket> FeedbackTickets::byKey(qint64 userId, const QString &key) const
{
    auto row = m_db.prepare("SELECT id, user_id, idempotency_key, fingerprint, feedback_type, "
                            "content, contact_phone, evidence, with_diagnostics, status, "
                            "created_at FROM feedback_tickets "
                            "WHERE user_id = ?1 AND idempotency_key = ?2");
    row.bindAll(userId, key);
    if (!row.next())
        return std::nullopt;
    return ticketOf(row);
}

FeedbackTicket FeedbackTickets::open(FeedbackTicket ticket, qint64 now)
{
    ticket.status = QStringLiteral("pending");
    ticket.createdAt = now;
    m_db.prepare("INSERT INTO feedback_tickets (user_id, idempotency_key, fingerprint, "
                 "feedback_type, content, contact_phone, evidence, with_diagnostics, status, "
                 "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
        .bindAll(ticket.userId, ticket.idempotencyKey, ticket.fingerprint, ticket.feedbackType,
                 ticket.content, ticket.contactPhone, ticket.evidenceJson, ticket.withDiagnostics,
                 ticket.status, ticket.createdAt)
        .run();
    // Read directly after the insert, before another insert on this database can change it.
    ticket.id = m_db.lastInsertId();
    return ticket;
}

int FeedbackTickets::countFor(qint64 userId) const
{
    auto row = m_db.prepare("SELECT COUNT(*) FROM feedback_tickets WHERE user_id = ?1");
    row.bindAll(userId);
    // COUNT gives a row even for an account without tickets, holding 0.
    return row.next() ? int(row.integer(0)) : 0;
}

} // namespace orvat::standin
