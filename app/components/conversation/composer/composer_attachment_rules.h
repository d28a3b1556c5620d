#pragma once

#include "app/constants/im/im_message_config.h"
#include "app/models/im/im_send_options.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace orvat {

// An attachment waiting in the composer for the user to send or remove it.
// `onDiscard` frees what staging it took (a picked picture's private copy);
// it runs when the attachment is removed or replaced, never when it is sent.
struct ComposerAttachmentDraft
{
    ImBinarySource source;
    bool isImage = false;
    std::function<void()> onDiscard;
};

// Pictures are told by their name, whatever its case: avif, bmp, gif, heic,
// heif, jpeg, jpg, png, webp.
bool isComposerImageName(const QString &name);

// "28 MB", "0.5 MB": whole megabytes without decimals, others with one.
QString formatComposerLimit(qint64 bytes);
// "512 B", "1.5 KB", "30.0 MB".
QString formatComposerAttachmentSize(qint64 bytes);

// The message that refuses a source, or nothing when it may be staged:
// "图片文件不能为空", "文件不能超过 100 MB", ...
std::optional<QString> composerAttachmentRefusal(const ImBinarySource &source, const QString &label,
                                                 qint64 limit);

// The label and the limit a source is checked against: images "图片" and the
// image limit, anything else "文件" and the file limit.
struct ComposerAttachmentKind
{
    bool isImage = false;
    QString label;
    qint64 limit = 0;
};
ComposerAttachmentKind composerAttachmentKind(bool isImage, const ImMessageConfig &config);

// What a drop of `paths` stages: the source and whether it is an image, or
// the message that refuses it ("一次只能拖入一个文件", the folder message, an
// empty or too large file, "拖入文件失败，请重新尝试" for anything unreadable).
struct ComposerDropResult
{
    std::optional<ImBinarySource> source;
    bool isImage = false;
    QString refusal;
};
ComposerDropResult composerDropResult(const QStringList &paths, const ImMessageConfig &config);

} // namespace orvat
