#pragma once

#include <QString>

namespace orvat {

// The object-storage host of the test environment, which serves over https
// although its addresses are handed out as http.
inline constexpr char kTestObjectStorageHost[] = "sorvane-test.oss-cn-shanghai.aliyuncs.com";

// What an image address given to an image widget points at.
struct ImageAddress
{
    enum class Kind {
        Missing, // blank, or neither a packaged asset nor an http(s) URL
        Asset,   // `path` is the packaged file to show (optimized variant if any)
        Remote,  // `path` is the URL to load
    };
    Kind kind = Kind::Missing;
    QString path;

    bool operator==(const ImageAddress &) const = default;
};

// Trims the address, upgrades http on the test object-storage host to https,
// and tells a packaged asset ("assets/...") from a remote image.
ImageAddress resolveImageAddress(const QString &address);

} // namespace orvat
