/*
 * Builds Qt's file dialog from a request and supplies the texts its listing shows.
 * openFileDialog() sets everything up, returns while the dialog is still open, and reports through
 * the finished signal. On that signal the folder the dialog ended in is stored as a property of
 * the parent widget, which startFolder() reads for the next dialog of the same parent. A proxy
 * over the file system model replaces the type and date columns, using fileTypeText() and
 * fileTimeText().
 */
#include "file_dialog.h"

#include "qt_translations.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>
#include <QStandardPaths>

namespace orvat {

namespace {

// Where the window keeps the folder its last file dialog ended in, for all
// the pickers it parents.
constexpr const char *kLastFolderProperty = "orvat_last_file_folder";

// The listing in Chinese whatever the system's language: Qt's model writes
// the type ("Folder") and the date in the system's.
class ChineseFileListing : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        // Only the displayed text of columns 2 and 3, type and date, is replaced; name, size,
        // icons and sort data pass through, as does everything when the source is not a
        // QFileSystemModel.
        if (role != Qt::DisplayRole || !files || index.column() < 2)
            return QIdentityProxyModel::data(index, role);
        // The index belongs to the proxy, so it must be mapped before the file model can take it.
        const QFileInfo info = files->fileInfo(mapToSource(index));
        if (index.column() == 2)
            return fileTypeText(info);
        if (index.column() == 3)
            return fileTimeText(info.lastModified());
        return QIdentityProxyModel::data(index, role);
    }
};

QString defaultStartFolder()
{
    // writableLocation() names a folder without creating it, so its existence is checked here.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QDir(pictures).exists())
        return pictures;
    return QDir::homePath();
}

QFileDialog::FileMode fileMode(FileChoiceRequest::Kind kind)
{
    switch (kind) {
    case FileChoiceRequest::Kind::OpenFile:
        return QFileDialog::ExistingFile;
    case FileChoiceRequest::Kind::OpenFiles:
        return QFileDialog::ExistingFiles;
    case FileChoiceRequest::Kind::SaveFile:
        // The name to save under need not exist yet, which ExistingFile would refuse.
        return QFileDialog::AnyFile;
    case FileChoiceRequest::Kind::Directory:
        return QFileDialog::Directory;
    }
    return QFileDialog::ExistingFile;
}
} // namespace

QFileDialog *openFileDialog(QWidget *parent, const FileChoiceRequest &request,
                            std::function<void(std::optional<QStringList>)> done)
{
    // Before the dialog is built: it reads its texts when it is created.
    installQtChineseTranslations();

    auto dialog = new QFileDialog(parent);
    // Deleted once closed, so callers must not keep the returned pointer beyond that without a
    // QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(fileChoiceTitle(request));
    dialog->setFileMode(fileMode(request.kind));
    if (request.kind == FileChoiceRequest::Kind::SaveFile)
        dialog->setAcceptMode(QFileDialog::AcceptSave);
    if (request.kind == FileChoiceRequest::Kind::Directory)
        dialog->setOption(QFileDialog::ShowDirsOnly);
    if (!request.filters.isEmpty()) {
        QStringList filters;
        for (const FileTypeFilter &filter : request.filters)
            filters.append(fileNameFilter(filter));
        dialog->setNameFilters(filters);
    }
    dialog->setDirectory(startFolder(parent, request));
    // The widget dialog, whose listing can be put into Chinese.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setProxyModel(new ChineseFileListing(dialog));
    dialog->setViewMode(QFileDialog::Detail);
    // Name, size, type and date side by side.
    dialog->resize(860, 540);
    if (!request.suggestedName.isEmpty())
        dialog->selectFile(request.suggestedName);
    if (!request.acceptLabel.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, request.acceptLabel);
    if (!request.defaultSuffix.isEmpty())
        dialog->setDefaultSuffix(request.defaultSuffix);

    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, parent = QPointer<QWidget>(parent),
                      done = std::move(done)](int result) {
                         if (parent)
                             parent->setProperty(kLastFolderProperty,
                                                 dialog->directory().absolutePath());
                         // An accepted dialog with an empty selection counts as none chosen, so a
                         // list that is passed on has at least one path and callers may take
                         // constFirst().
                         if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
                             done(dialog->selectedFiles());
                         else
                             done(std::nullopt);
                     });
    dialog->open();
    return dialog;
}

QString startFolder(const QWidget *window, const FileChoiceRequest &request)
{
    // Taken as given, without checking that it exists; the remembered folder is checked, as it may
    // have been removed since.
    if (!request.directory.isEmpty())
        return request.directory;
    const QString last = window ? window->property(kLastFolderProperty).toString() : QString();
    if (!last.isEmpty() && QDir(last).exists())
        return last;
    return defaultStartFolder();
}

QString fileTypeText(const QFileInfo &info)
{
    if (info.isDir())
        return QStringLiteral("文件夹");
    // suffix() is the part after the last dot: a.tar.gz is listed as GZ 文件.
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
}

QString fileTimeText(const QDateTime &time)
{
    if (!time.isValid())
        return {};
    // Month and day are not padded, hours and minutes are: 7 January 2026 at 9:05 gives 2026/1/7
    // 09:05.
    return QLocale(QLocale::Chinese, QLocale::China)
        .toString(time.toLocalTime(), QStringLiteral("yyyy/M/d HH:mm"));
}

QString fileNameFilter(const FileTypeFilter &filter)
{
    QStringList patterns;
    // Extensions come without a dot: png and jpg under the label 图片 give 图片 (*.png *.jpg).
    for (const QString &extension : filter.extensions)
        patterns.append(QStringLiteral("*.") + extension);
    return filter.label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

} // namespace orvat
