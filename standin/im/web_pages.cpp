/*
 * Keeps web page cards in a database table, one row per address, to be looked up by URL.
 */
#include "web_pages.h"

#include "world/database.h"

namespace orvat::standin {

WebPages::WebPages(Database &db)
    : m_db(db)
{
    // An existing table is left as it is, with its rows.
    m_db.exec(R"sql(
CREATE TABLE IF NOT EXISTS web_pages (
    url TEXT PRIMARY KEY,
    site_name TEXT NOT NULL,
    title TEXT NOT NULL,
    description TEXT NOT NULL
))sql");
}

void WebPages::add(const WebPageCard &page)
{
    // Adding a known URL replaces its whole row.
    m_db.prepare("INSERT OR REPLACE INTO web_pages (url, site_name, title, description) "
                 "VALUES (?1, ?2, ?3, ?4)")
        .bindAll(page.url, page.siteName, page.title, page.description)
        .run();
}

std::optional<WebPageCard> WebPages::byUrl(const QString &url) const
{
    auto row = m_db.prepare("SELECT url, site_name, title, description FROM web_pages "
                            "WHERE url = ?1");
    row.bindAll(url);
    // The URL must match exactly, and as the primary key it yields one row at most.
    if (!row.next())
        return std::nullopt;
    return WebPageCard{row.text(0), row.text(1), row.text(2), row.text(3)};
}

} // namespace orvat::standin
