#pragma once

#include "plugin_channel.h"

#include <QStringList>
#include <optional>

namespace orvat {

// Extensions are given without the dot ("png"); a leading dot is dropped. An
// empty list accepts any file.
struct PickFilesRequest
{
    QString dialogTitle;
    bool allowMultiple = false;
    QStringList extensions;
};

struct SaveFileRequest
{
    QString dialogTitle;
    QString fileName;
    QStringList extensions;
};

// The system's open and save dialogs. The save dialog only chooses a path; the
// caller writes the file.
class FilePicker
{
public:
    explicit FilePicker(BinaryMessenger *messenger);

    // The chosen paths; empty when the user cancelled.
    QCoro::Task<QStringList> pickFiles(const PickFilesRequest &request) const;
    // The chosen path; nothing when the user cancelled.
    QCoro::Task<std::optional<QString>> saveFile(const SaveFileRequest &request) const;

private:
    PluginChannel m_channel;
};

} // namespace orvat
