#pragma once

#include <QStringList>

namespace orvat {

// The first candidate that is not blank once trimmed, trimmed; the empty text
// when there is none. Null texts count as blank.
QString firstNonBlankImageUrl(const QStringList &candidates);

// The trimmed URL without its object-storage style parameter, which gives the
// original image: only an http(s) URL with a host, no user information and no
// fragment, whose whole query is one "x-oss-process=style/<name>" loses its
// query. Anything else comes back trimmed and otherwise unchanged.
QString originalOssStyleImageUrl(const QString &address);

} // namespace orvat
