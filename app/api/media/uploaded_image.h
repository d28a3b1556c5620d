#pragma once

#include <QString>
#include <optional>

namespace orvat {

// The result of an image upload: a public URL, a controlled asset id, or both.
struct UploadedImage
{
    QString url; // may be empty
    std::optional<QString> assetId;

    // The trimmed URL; FormatException "公开图片上传响应缺少地址" when empty.
    QString requireUrl() const;
    // The trimmed asset id; FormatException "受控图片上传响应缺少资产标识" when missing.
    QString requireAssetId() const;

    friend bool operator==(const UploadedImage &, const UploadedImage &) = default;
};

} // namespace orvat
