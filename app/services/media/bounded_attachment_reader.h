#pragma once

#include <QByteArray>
#include <functional>
#include <qcoro/qcorotask.h>

class QNetworkReply;

namespace orvat {

// Reads the body of `reply` as it arrives, holding at most `maxBytes` (a body
// of exactly `maxBytes` is accepted). Fails with AttachmentStateException:
// "保存已取消" when `isActive` (if given) stops answering true before a chunk,
// "图片超过保存大小限制" as soon as the announced length or the running total is
// over the bound, "附件为空" when nothing came; with
// AttachmentDownloadException for an HTTP status outside 2xx or a transfer
// error. An unfinished reply is aborted when the read ends. `reply` must
// outlive the read.
QCoro::Task<QByteArray> readBoundedAttachment(QNetworkReply *reply, std::function<bool()> isActive,
                                              qint64 maxBytes);

} // namespace orvat
