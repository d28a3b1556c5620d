#pragma once

#include <QFileDialog>
#include <QStringList>
#include <functional>
#include <optional>

namespace orvat {

// What one file dialog asks for.
struct FileDialogOptions
{
    QString title;
    QFileDialog::FileMode fileMode = QFileDialog::ExistingFile;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QStringList nameFilters; // empty: any file
    QString directory;
    QString suggestedName;
    QString acceptLabel;
    QString defaultSuffix;
};

// Opens a window-modal file dialog without a nested event loop. `done` runs once,
// with the chosen paths, or with nothing when the dialog is cancelled or closed.
// The dialog deletes itself when it closes.
QFileDialog *openFileDialog(QWidget *parent, const FileDialogOptions &options,
                            std::function<void(std::optional<QStringList>)> done);

// "label (*.a *.b)" for the extensions (no dots); extensions that are not plain
// names are left out. Empty when none is left.
QString fileNameFilter(const QString &label, const QStringList &extensions);

} // namespace orvat
