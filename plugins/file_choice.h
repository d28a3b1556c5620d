#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat {

// A group of file types the user may pick, such as "图片" with png and jpg.
struct FileTypeFilter
{
    QString label;
    QStringList extensions; // plain names, without dots

    bool operator==(const FileTypeFilter &) const = default;
};

// What one file chooser asks the user for, whichever dialog shows it.
struct FileChoiceRequest
{
    enum class Kind { OpenFile, OpenFiles, SaveFile, Directory };

    Kind kind = Kind::OpenFile;
    QString title;                 // empty: a title after the kind (defaultFileChoiceTitle)
    QList<FileTypeFilter> filters; // empty: any file
    QString directory;
    QString suggestedName;
    QString acceptLabel;
    QString defaultSuffix; // added to a saved name that has none
};

// The filter for `extensions` under `label`: extensions that are not plain
// names are left out, parentheses are dropped from the label (Qt would read
// them as patterns) and an empty label reads "文件". Nothing when no extension
// is left.
std::optional<FileTypeFilter> makeFileTypeFilter(const QString &label,
                                                 const QStringList &extensions);

// "选择图片" where only images may be picked, else "选择文件"; "保存文件";
// "选择文件夹".
QString defaultFileChoiceTitle(const FileChoiceRequest &request);

// The request's own title, or the default one.
QString fileChoiceTitle(const FileChoiceRequest &request);

// `path` with `suffix` added when its file name has none.
QString withDefaultSuffix(const QString &path, const QString &suffix);

} // namespace orvat
