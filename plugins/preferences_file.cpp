#include "preferences_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orvat {

PreferencesLoad loadPreferencesFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {PreferencesDocument(), {}};
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, file.errorString()};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, file.errorString()};
    file.close();

    if (auto document = PreferencesDocument::parse(bytes))
        return {std::move(*document), {}};

    const QString aside = path + QStringLiteral(".corrupt");
    QFile::remove(aside);
    if (!QFile::rename(path, aside))
        return {std::nullopt,
                QStringLiteral("unreadable preferences file could not be moved aside")};
    return {PreferencesDocument(), {}};
}

bool savePreferencesFile(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Qt's commit() closes without checking that the buffered tail reached the
    // disk (a full disk or a size limit would leave a cut file in place), so
    // flush and check first.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace orvat
