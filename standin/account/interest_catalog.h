#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace orvat::standin {

class Database;

struct InterestCategoryRecord
{
    QString code;
    QString name;
    struct Interest
    {
        QString id;
        QString name;
    };
    QList<Interest> interests;
};

// The interest categories and their interests, in catalogue order.
class InterestCatalog
{
public:
    explicit InterestCatalog(Database &db);

    QList<InterestCategoryRecord> categories() const;
    // The ids of `ids` that are not in the catalogue.
    QStringList unknown(const QStringList &ids) const;

    void addCategory(const QString &code, const QString &name, int position);
    void addInterest(const QString &id, const QString &categoryCode, const QString &name,
                     int position);

private:
    Database &m_db;
};

} // namespace orvat::standin
