#pragma once

#include "plugin_channel.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace orvat {

// One entry of a dialog's type filter: "图片" with {"png", "jpg"} (a leading dot
// is dropped).
struct FileTypeGroup
{
    QString label;
    QStringList extensions;
};

struct OpenFilesRequest
{
    QList<FileTypeGroup> acceptedTypes; // empty: any file
    QString initialDirectory;
    QString confirmButtonText;
    bool multiple = false;
};

struct SavePathRequest
{
    QString suggestedName;
    QString initialDirectory;
    QList<FileTypeGroup> acceptedTypes;
};

// The desktop's open panels.
class FileSelector
{
public:
    explicit FileSelector(BinaryMessenger *messenger);

    // The chosen paths; empty when the user cancelled.
    QCoro::Task<QStringList> openFiles(const OpenFilesRequest &request) const;
    // Nothing when the user cancelled.
    QCoro::Task<std::optional<QString>> getSavePath(const SavePathRequest &request) const;
    QCoro::Task<std::optional<QString>>
    getDirectoryPath(const QString &initialDirectory = {}) const;

private:
    PluginChannel m_channel;
};

} // namespace orvat
