#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

// One catalogue product or buyer-offer pricing rule, as the marketplace keeps it.
struct CompanionProductRecord
{
    QString id;
    QString serviceType;
    QString serviceLabel;
    QString locationName;
    QString timezone;
    QString workflow;
    qint64 version = 1;
    QString title;
    QString description;
    int durationMinutes = 0;
    qint64 priceMinor = 0;
    int maxAdults = 0;
    int maxChildren = 0;
    int advanceMinutes = 0;
    // Admission is verified this long ahead of the moment of reading.
    qint64 admissionAheadMillis = 0;
    QString rules;
};

// A service a direct demand may name.
struct CompanionDirectDemandServiceRecord
{
    QString serviceType;
    QString serviceLabel;
    QString locationName;
};

// What a direct demand may ask for.
struct CompanionDirectDemandTerms
{
    QList<CompanionDirectDemandServiceRecord> services;
    int minDurationMinutes = 0;
    int maxDurationMinutes = 0;
    int maxAdults = 0;
    int maxChildren = 0;
    qint64 termsVersion = 1;
    QString rules;
};

// The marketplace's offer: the fixed catalogue, the buyer-offer pricing
// rules and the direct-demand terms, with the few settings the control may
// change (how long a quote lives, how many direct-demand services are open,
// the terms version).
class CompanionCatalog
{
public:
    static constexpr qint64 kDefaultQuoteLifeMillis = 10 * 60 * 1000;

    // Makes its table when missing.
    explicit CompanionCatalog(Database &db);

    static const QList<CompanionProductRecord> &products();
    static const QList<CompanionProductRecord> &pricingRules();
    static std::optional<CompanionProductRecord> product(const QString &id);
    static std::optional<CompanionProductRecord> pricingRule(const QString &id);

    CompanionDirectDemandTerms directDemandTerms() const;

    qint64 quoteLifeMillis() const;
    void setQuoteLifeMillis(qint64 millis);
    // 1 leaves only the first service open; 2 (the default) both.
    void setDirectDemandServices(int count);
    void setTermsVersion(qint64 version);

    // The wire forms; `now` fixes `admission_verified_until`.
    static OrderedJson productJson(const CompanionProductRecord &product, qint64 now);
    OrderedJson directDemandOptionsJson() const;

private:
    qint64 setting(const char *name, qint64 fallback) const;
    void setSetting(const char *name, qint64 value);

    Database &m_db;
};

} // namespace orvat::standin
