#pragma once

#include <QString>
#include <optional>

namespace orvat {

// The picture of an image message: the largest size and, when it differs, the smallest.
struct ImImageContent
{
    std::optional<QString> url;
    std::optional<QString> thumbnailUrl;
    std::optional<qint64> width;
    std::optional<qint64> height;

    // For small pictures: the thumbnail, else the main URL, else "" (trimmed).
    QString displayUrl() const;
    // For the full-size preview: the main URL, else the thumbnail, else "" (trimmed).
    QString previewUrl() const;

    friend bool operator==(const ImImageContent &, const ImImageContent &) = default;
};

struct ImVoiceContent
{
    qint64 durationSeconds = 0;
    std::optional<QString> url;
    std::optional<QString> localPath;
    std::optional<qint64> size;

    friend bool operator==(const ImVoiceContent &, const ImVoiceContent &) = default;
};

struct ImFileContent
{
    QString name;
    qint64 size = 0;
    std::optional<QString> url;
    std::optional<QString> localPath;

    friend bool operator==(const ImFileContent &, const ImFileContent &) = default;
};

} // namespace orvat
