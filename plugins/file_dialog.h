#pragma once

#include "file_choice.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <functional>
#include <optional>

namespace orvat {

// Qt's own file dialog for `request`, in Chinese whatever the system's
// language (Qt's translations are loaded first; the listing's types and dates
// are ours) and with a title, large enough to show the listing's columns.
// It starts in startFolder(). Window-modal, without a nested event loop.
// `done` runs once, with the chosen paths, or with nothing when the dialog is
// cancelled or closed. The dialog deletes itself when it closes.
QFileDialog *openFileDialog(QWidget *parent, const FileChoiceRequest &request,
                            std::function<void(std::optional<QStringList>)> done);

// The request's folder; else the folder the last dialog of `window` ended in;
// else the user's pictures folder, or home where there is none.
QString startFolder(const QWidget *window, const FileChoiceRequest &request);

// The listing's type of a file: "文件夹", "PNG 文件", "文件" without a suffix.
QString fileTypeText(const QFileInfo &info);
// The listing's date of a file, in local time: "2026/12/17 09:05".
QString fileTimeText(const QDateTime &time);

// "label (*.a *.b)", the dialog's form of a filter.
QString fileNameFilter(const FileTypeFilter &filter);

} // namespace orvat
