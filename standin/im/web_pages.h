#pragma once

#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

// The card of a web page as the service's previewer would have read it.
struct WebPageCard
{
    QString url;
    QString siteName;
    QString title;
    QString description;
};

// The web pages the stand-in can preview. It never fetches anything: a page
// it does not hold has no preview.
class WebPages
{
public:
    explicit WebPages(Database &db);

    void add(const WebPageCard &page);
    std::optional<WebPageCard> byUrl(const QString &url) const;

private:
    Database &m_db;
};

} // namespace orvat::standin
