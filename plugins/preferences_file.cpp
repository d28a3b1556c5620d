#include "preferences_file.h"

#include "framework/json/json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace orvat {

namespace {
constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kPrivateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Why `bytes` are no preferences document; never anything of their content.
QString damageReason(const QByteArray &bytes)
{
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
    std::sort(taken.begin(), taken.end());
    const QString keptAs = prefix + QString::number(taken.empty() ? 1 : taken.back() + 1);
    if (!QFile::rename(path, folder.filePath(keptAs)))
        return {};
    for (std::size_t i = 0; i + kKeptDamagedPreferences < taken.size() + 1; ++i)
        QFile::remove(folder.filePath(prefix + QString::number(taken[i])));
    return keptAs;
}

bool makePrivateFolder(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        const QFileInfo info(path);
        if (!QDir().mkpath(info.absolutePath()))
            return false;
        QDir().mkdir(path, kPrivateFolder);
    }
    const QFileInfo folder(path);
    if (!folder.isDir())
        return false;
    // Closed to others, also a folder an older version made with the umask's
    // permissions; what the user allows himself is left as it is.
    constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                 QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                 QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions current = folder.permissions();
    if (!(current & kOthers))
        return true;
    return QFile::setPermissions(path, current & kPrivateFolder);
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
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, file.errorString(), {}};
    file.close();

    if (auto document = PreferencesDocument::parse(bytes))
        return {std::move(*document), {}, {}};

    PreferencesDamage damage{damageReason(bytes), moveAside(path)};
    if (damage.keptAs.isEmpty())
        return {std::nullopt,
                QStringLiteral("unreadable preferences file could not be moved aside"), damage};
    return {PreferencesDocument(), {}, damage};
}

DiskSync systemDiskSync()
{
    DiskSync sync;
    sync.file = [](int descriptor) {
        int result = 0;
        do {
            result = ::fsync(descriptor);
        } while (result != 0 && errno == EINTR);
        return result == 0;
    };
    sync.folder = [](const QString &folder) {
        const QByteArray name = QFile::encodeName(folder);
        const int descriptor = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0)
            return false;
        int result = 0;
        do {
            result = ::fsync(descriptor);
        } while (result != 0 && errno == EINTR);
        ::close(descriptor);
        return result == 0;
    };
    return sync;
}

bool savePreferencesFile(const QString &path, const QByteArray &bytes, const DiskSync &sync)
{
    if (!makePrivateFolder(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Set on the temporary file, so the file is never readable by others, not
    // even for a moment.
    if (!file.setPermissions(kPrivateFile)) {
        file.cancelWriting();
        return false;
    }
    // Qt's commit() closes without checking that the buffered tail reached the
    // disk (a full disk or a size limit would leave a cut file in place), so
    // flush and check first.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    // The bytes must be on the disk before the rename publishes them, and the
    // rename itself lives in the folder: without both a crash can bring back
    // the old file, or an empty one, after "saved" was reported.
    if (!sync.file || !sync.file(file.handle())) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    return sync.folder && sync.folder(QFileInfo(path).absolutePath());
}

} // namespace orvat
