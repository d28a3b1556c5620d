/*
 * Prepares what a file dialog shows and returns, without opening one: it cleans type filters,
 * finds a title and completes a saved name. The functions keep no state between calls.
 */
#include "file_choice.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace orvat {

// Builds the filter from the usable extensions first and then cleans the label, so a label alone
// never makes a filter.
std::optional<FileTypeFilter> makeFileTypeFilter(const QString &label,
                                                 const QStringList &extensions)
{
    // The whole name has to match: "png" and "7z" stay, while "*.jpg", "tar.gz" and empty text are
    // left out.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_+-]+$"));
    FileTypeFilter filter;
    for (const QString &extension : extensions) {
        if (plain.match(extension).hasMatch())
            filter.extensions.append(extension);
    }
    if (filter.extensions.isEmpty())
        return std::nullopt;
    filter.label = label;
    // Trimmed after the parentheses are gone, so "(png) " becomes "png" and "( )" becomes empty
    // and gets the fallback label.
    filter.label.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    filter.label = filter.label.trimmed();
    if (filter.label.isEmpty())
        filter.label = QStringLiteral("文件");
    return filter;
}

namespace {
// True only if every extension of every filter is a known image type, in any case: "PNG" counts,
// but one "pdf" among them makes it false.
bool onlyImages(const QList<FileTypeFilter> &filters)
{
    static const QStringList images{
        QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
        QStringLiteral("webp"), QStringLiteral("gif"),  QStringLiteral("bmp"),
        QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("avif"),
        QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("svg"),
        QStringLiteral("ico")};
    // No filters means any file may be picked, so the loop must not pass this off as images only.
    if (filters.isEmpty())
        return false;
    for (const FileTypeFilter &filter : filters) {
        for (const QString &extension : filter.extensions) {
            if (!images.contains(extension.toLower()))
                return false;
        }
    }
    return true;
}
} // namespace

QString defaultFileChoiceTitle(const FileChoiceRequest &request)
{
    switch (request.kind) {
    case FileChoiceRequest::Kind::OpenFile:
    case FileChoiceRequest::Kind::OpenFiles:
        return onlyImages(request.filters) ? QStringLiteral("选择图片")
                                           : QStringLiteral("选择文件");
    case FileChoiceRequest::Kind::SaveFile:
        return QStringLiteral("保存文件");
    case FileChoiceRequest::Kind::Directory:
        return QStringLiteral("选择文件夹");
    }
    // Reached only by a value outside the enum; each named kind returns above.
    return QStringLiteral("选择文件");
}

// A title of nothing but spaces counts as empty and gives way to the default.
QString fileChoiceTitle(const FileChoiceRequest &request)
{
    const QString title = request.title.trimmed();
    return title.isEmpty() ? defaultFileChoiceTitle(request) : title;
}

// With "pdf", "/tmp/report" becomes "/tmp/report.pdf" and "/tmp/report.txt" stays. Whatever
// follows the last dot counts as a suffix, so "v1.2" stays too. The suffix is given without its
// dot, which is added here.
QString withDefaultSuffix(const QString &path, const QString &suffix)
{
    if (suffix.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + suffix;
}

} // namespace orvat
