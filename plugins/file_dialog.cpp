#include "file_dialog.h"

#include "qt_translations.h"

namespace orvat {

namespace {
QFileDialog::FileMode fileMode(FileChoiceRequest::Kind kind)
{
    switch (kind) {
    case FileChoiceRequest::Kind::OpenFile:
        return QFileDialog::ExistingFile;
    case FileChoiceRequest::Kind::OpenFiles:
        return QFileDialog::ExistingFiles;
    case FileChoiceRequest::Kind::SaveFile:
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
    if (!request.directory.isEmpty())
        dialog->setDirectory(request.directory);
    if (!request.suggestedName.isEmpty())
        dialog->selectFile(request.suggestedName);
    if (!request.acceptLabel.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, request.acceptLabel);
    if (!request.defaultSuffix.isEmpty())
        dialog->setDefaultSuffix(request.defaultSuffix);

    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, done = std::move(done)](int result) {
                         if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
                             done(dialog->selectedFiles());
                         else
                             done(std::nullopt);
                     });
    dialog->open();
    return dialog;
}

QString fileNameFilter(const FileTypeFilter &filter)
{
    QStringList patterns;
    for (const QString &extension : filter.extensions)
        patterns.append(QStringLiteral("*.") + extension);
    return filter.label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

} // namespace orvat
