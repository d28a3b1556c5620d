#include "legal_documents.h"

#include "framework/json/json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace orvat::standin {

namespace {
const QString kOwnDocuments = QStringLiteral(":/standin/legal/documents");
const QString kShipped = QStringLiteral(":/standin/shipped");

std::optional<QByteArray> readResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}
} // namespace

LegalDocuments::LegalDocuments()
{
    static const QRegularExpression revision(QStringLiteral("^[A-Za-z0-9_-]{1,80}$"));
    const QDir own(kOwnDocuments);
    for (const QString &name : own.entryList({QStringLiteral("*.html")}, QDir::Files)) {
        const QString base = QFileInfo(name).completeBaseName();
        // Left out of the map, so `release("termination")` finds nothing; `termination()` serves
        // it.
        if (base != QLatin1String("termination"))
            m_resourceByRevision.insert(base, own.filePath(name));
    }

    // The client's shipped manifest names each document's revision and asset.
    const auto manifest = readResource(kShipped + QStringLiteral("/prod.json"));
    // A manifest that is absent or malformed is no error: the map then holds the own documents
    // alone.
    const auto parsed = manifest ? tryParseJson(*manifest) : std::nullopt;
    if (!parsed || !parsed->is_object() || !parsed->contains("documents") ||
        !(*parsed)["documents"].is_array())
        return;
    for (const Json &document : (*parsed)["documents"]) {
        if (!document.is_object() || !document.contains("revision") ||
            !document["revision"].is_string() || !document.contains("asset") ||
            !document["asset"].is_string())
            continue;
        const QString rev = toQString(document["revision"].get<std::string>());
        // Only the last path component counts: "a/b/terms.html" is looked up as "terms.html"
        // directly under `kShipped`.
        const QString file = QFileInfo(toQString(document["asset"].get<std::string>())).fileName();
        // On an equal revision this insert replaces the path of the own document.
        if (revision.match(rev).hasMatch() && QFile::exists(kShipped + QLatin1Char('/') + file))
            m_resourceByRevision.insert(rev, kShipped + QLatin1Char('/') + file);
    }
}

std::optional<QByteArray> LegalDocuments::release(const QString &revision) const
{
    const auto it = m_resourceByRevision.find(revision);
    if (it == m_resourceByRevision.end())
        return std::nullopt;
    return readResource(*it);
}

QByteArray LegalDocuments::termination() const
{
    return readResource(kOwnDocuments + QStringLiteral("/termination.html")).value_or(QByteArray());
}

} // namespace orvat::standin
