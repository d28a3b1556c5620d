#pragma once

#include "file_choice.h"

#include <QFileDialog>
#include <QStringList>
#include <functional>
#include <optional>

namespace orvat {

// Qt's own file dialog for `request`, in Chinese (Qt's translations are loaded
// first) and with a title. Window-modal, without a nested event loop. `done`
// runs once, with the chosen paths, or with nothing when the dialog is
// cancelled or closed. The dialog deletes itself when it closes.
QFileDialog *openFileDialog(QWidget *parent, const FileChoiceRequest &request,
                            std::function<void(std::optional<QStringList>)> done);

// "label (*.a *.b)", the dialog's form of a filter.
QString fileNameFilter(const FileTypeFilter &filter);

} // namespace orvat
