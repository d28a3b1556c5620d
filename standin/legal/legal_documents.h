#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace orvat::standin {

// The legal texts the stand-in publishes on its public web side: its own
// demo releases, and the release the client is built with (each document
// served under its revision).
class LegalDocuments
{
public:
    LegalDocuments();

    // The HTML of a released document by revision; nothing when unknown.
    std::optional<QByteArray> release(const QString &revision) const;
    // The account termination agreement.
    QByteArray termination() const;

private:
    QHash<QString, QString> m_resourceByRevision;
};

} // namespace orvat::standin
