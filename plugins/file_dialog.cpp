#include "file_dialog.h"

#include <QRegularExpression>

namespace orvat {

QFileDialog *openFileDialog(QWidget *parent, const FileDialogOptions &options,
                            std::function<void(std::optional<QStringList>)> done)
{
    auto dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(options.title);
    dialog->setFileMode(options.fileMode);
    dialog->setAcceptMode(options.acceptMode);
    if (options.fileMode == QFileDialog::Directory)
        dialog->setOption(QFileDialog::ShowDirsOnly);
    if (!options.nameFilters.isEmpty())
        dialog->setNameFilters(options.nameFilters);
    if (!options.directory.isEmpty())
        dialog->setDirectory(options.directory);
    if (!options.suggestedName.isEmpty())
        dialog->selectFile(options.suggestedName);
    if (!options.acceptLabel.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, options.acceptLabel);
    if (!options.defaultSuffix.isEmpty())
        dialog->setDefaultSuffix(options.defaultSuffix);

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

QString fileNameFilter(const QString &label, const QStringList &extensions)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_+-]+$"));
    QStringList patterns;
    for (const QString &ext : extensions) {
        if (plain.match(ext).hasMatch())
            patterns.append(QStringLiteral("*.") + ext);
    }
    if (patterns.isEmpty())
        return {};
    // Parentheses in the label would be read as part of the pattern list.
    QString name = label;
    name.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    name = name.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("文件");
    return name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

} // namespace orvat
