#pragma once

#include <QByteArray>
#include <QString>

namespace orvat::standin {

struct WatermarkedCopy
{
    QByteArray bytes;
    QString mimeType;
};

// A copy of the picture for publication. With `text`, "水印：" + text is
// drawn into its bottom-right corner, outlined dark and filled white, sized
// from the shorter side as the client's preview shows it. Empty when the
// source cannot be read.
WatermarkedCopy paintPublishedCopy(const QByteArray &source, const QString &text);

} // namespace orvat::standin
