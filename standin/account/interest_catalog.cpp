/*
 * Keeps the interest categories and their interests in two database tables, linked by category
 * code. categories() reads each table once and nests the interests in memory, while unknown()
 * checks given ids against the interests table.
 */
#include "interest_catalog.h"

#include "world/database.h"

namespace orvat::standin {

InterestCatalog::InterestCatalog(Database &db)
    : m_db(db)
{}

QList<InterestCategoryRecord> InterestCatalog::categories() const
{
    QList<InterestCategoryRecord> out;
    auto categories =
        m_db.prepare("SELECT code, name FROM interest_categories ORDER BY position, code");
    while (categories.next())
        out.append({categories.text(0), categories.text(1), {}});
    auto interests = m_db.prepare(
        "SELECT category_code, id, name FROM interests ORDER BY category_code, position, id");
    while (interests.next()) {
        const QString code = interests.text(0);
        // The outer order was fixed by the first query, so this only places each interest under
        // its category. An interest whose category code matches none is left out.
        for (auto &category : out) {
            if (category.code == code)
                category.interests.append({interests.text(1), interests.text(2)});
        }
    }
    return out;
}

QStringList InterestCatalog::unknown(const QStringList &ids) const
{
    QStringList missing;
    // Looks up the ids one by one, so the result keeps their order, and a missing id given twice
    // is listed twice.
    for (const QString &id : ids) {
        auto lookup = m_db.prepare("SELECT 1 FROM interests WHERE id = ?1");
        lookup.bind(1, id);
        if (!lookup.next())
            missing.append(id);
    }
    return missing;
}

void InterestCatalog::addCategory(const QString &code, const QString &name, int position)
{
    m_db.prepare("INSERT INTO interest_categories (code, name, position) VALUES (?1, ?2, ?3)")
        .bindAll(code, name, position)
        .run();
}

void InterestCatalog::addInterest(const QString &id, const QString &categoryCode,
                                  const QString &name, int position)
{
    m_db.prepare("INSERT INTO interests (id, category_code, name, position) "
                 "VALUES (?1, ?2, ?3, ?4)")
        .bindAll(id, categoryCode, name, position)
        .run();
}

} // namespace orvat::standin
