#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>

namespace orvat::imsdkvalues {

// The defensive readers of SDK member values the model mapper uses: a missing
// or unusable value reads as absent, never as an error.

// Trimmed; empty or absent gives absent.
std::optional<QString> normalise(const std::optional<QString> &value);
// Absent or negative gives absent; 0 stays 0.
std::optional<qint64> nonNegative(std::optional<qint64> value);
// Absent gives 0.
qint64 integer(std::optional<qint64> value);
// A side of a picture in pixels: absent, negative or beyond any real picture
// (above kLargestImageSide) gives absent, so sides multiply without overflow.
inline constexpr qint64 kLargestImageSide = 1'000'000;
std::optional<qint64> imageSide(std::optional<qint64> value);
// The normalised value when it starts with "http".
std::optional<QString> httpUrl(const std::optional<QString> &value);
// The first value that is present and not empty.
std::optional<QString> firstNonEmpty(std::initializer_list<std::optional<QString>> values);
// `path` (normalised) when it names an entry directly inside `folder`, the
// folder this account's downloads go to; else absent. A local path a message
// brings from the service or a peer counts only there: anything else is taken
// as not downloaded yet, so no other file of the user's is ever opened,
// played or saved as the message's.
std::optional<QString> ownMediaPath(const std::optional<QString> &folder,
                                    const std::optional<QString> &path);
// Seconds or (above 10^12) milliseconds since the epoch as a local-time
// instant; absent, 0, negative or beyond the representable range gives absent.
std::optional<QDateTime> instant(std::optional<qint64> value);

} // namespace orvat::imsdkvalues
