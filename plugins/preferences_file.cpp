/*
 * Loads the preferences file into a document and writes it back as a whole. A load gives a
 * document, empty when the file is missing or damaged and moved aside, or else an error and no
 * document. Damage means bytes that were read but did not parse; a file that cannot be opened or
 * read stays where it is.
 */
#include "preferences_file.h"

#include "framework/json/json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>

namespace orvat {

namespace {
// Why `bytes` are no preferences document; never anything of their content.
QString damageReason(const QByteArray &bytes)
{
    // The order decides the reason: blank bytes would also fail as JSON, so they are tested first.
    if (bytes.trimmed().isEmpty())
        return QStringLiteral("empty");
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes); // decodes on conversion only
    if (decoder.hasError())
        return QStringLiteral("invalid_utf8");
    if (!tryParseOrderedJson(bytes))
        return QStringLiteral("not_json");
    return QStringLiteral("not_an_object");
}

// Moves the file to the next free "<name>.corrupt-<n>" and deletes the oldest
// copies past the few we keep. Returns the new copy's name, empty on failure.
QString moveAside(const QString &path)
{
    const QFileInfo info(path);
    const QDir folder = info.dir();
    const QString prefix = info.fileName() + QStringLiteral(".corrupt-");
    std::vector<int> taken;
    const QStringList names =
        folder.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        bool isNumber = false;
        const int n = name.mid(prefix.size()).toInt(&isNumber);
        if (isNumber && n > 0)
            taken.push_back(n);
    }
    // Sorted as numbers, so 10 follows 9: the last is the highest in use, the first the oldest.
    std::sort(taken.begin(), taken.end());
    const QString keptAs = prefix + QString::number(taken.empty() ? 1 : taken.back() + 1);
    if (!QFile::rename(path, folder.filePath(keptAs)))
        return {};
    // With 1, 2 and 3 taken the new copy is 4: i = 0 gives 0 + 3 < 4 and deletes 1, i = 1 stops,
    // leaving 2, 3 and 4.
    for (std::size_t i = 0; i + kKeptDamagedPreferences < taken.size() + 1; ++i)
        QFile::remove(folder.filePath(prefix + QString::number(taken[i])));
    return keptAs;
}

} // namespace

PreferencesLoad loadPreferencesFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {PreferencesDocument(), {}, {}};
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, file.errorString(), {}};
    const QByteArray bytes = file.readAll();
    // Without this check a partly read file could look damaged and be moved aside.
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, file.errorString(), {}};
    file.close();

    if (auto document = PreferencesDocument::parse(bytes))
        return {std::move(*document), {}, {}};

    PreferencesDamage damage{damageReason(bytes), moveAside(path)};
    // Reading as empty here would let the next save replace the only copy of the damaged file.
    if (damage.keptAs.isEmpty())
        return {std::nullopt,
                QStringLiteral("unreadable preferences file could not be moved aside"), damage};
    return {PreferencesDocument(), {}, damage};
}

bool savePreferencesFile(const QString &path, const QByteArray &bytes, const DiskSync &sync)
{
    PrivateFileWrite how;
    how.sync = sync;
    return writePrivateFile(path, bytes, how).isEmpty();
}

} // namespace orvat
