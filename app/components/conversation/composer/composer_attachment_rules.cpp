/*
 * Decides what may be staged in the composer and words the sizes and refusals.
 * composerDropResult() takes a drop through the steps in order: a single path, not a folder, a
 * readable file, then the kind by name and the size against that kind's limit. File contents are
 * not read here, so the name alone makes something an image.
 */
#include "composer_attachment_rules.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace orvat {

namespace {

QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

bool isComposerImageName(const QString &name)
{
    // Static, so the pattern is built once. It is anchored at the end: "a.PNG" matches,
    // "a.png.zip" does not.
    static const QRegularExpression pattern(
        QStringLiteral("\\.(?:avif|bmp|gif|heic|heif|jpe?g|png|webp)$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

QString formatComposerLimit(qint64 bytes)
{
    constexpr qint64 mib = 1048576;
    // 29360128 bytes divide evenly and give "28 MB"; 1572864 give "1.5 MB".
    if (bytes % mib == 0)
        return QString::number(bytes / mib) + QStringLiteral(" MB");
    return oneDecimal(double(bytes) / mib) + QStringLiteral(" MB");
}

QString formatComposerAttachmentSize(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576)
        return oneDecimal(double(bytes) / 1024) + QStringLiteral(" KB");
    return oneDecimal(double(bytes) / 1048576) + QStringLiteral(" MB");
}

std::optional<QString> composerAttachmentRefusal(const ImBinarySource &source, const QString &label,
                                                 qint64 limit)
{
    if (source.size <= 0)
        return label + QStringLiteral("文件不能为空");
    // A file of exactly the limit passes.
    if (source.size > limit)
        return label + QStringLiteral("不能超过 ") + formatComposerLimit(limit);
    return std::nullopt;
}

ComposerAttachmentKind composerAttachmentKind(bool isImage, const ImMessageConfig &config)
{
    if (isImage)
        return {true, QStringLiteral("图片"), config.imageMaxBytes};
    return {false, QStringLiteral("文件"), config.fileMaxBytes};
}

ComposerDropResult composerDropResult(const QStringList &paths, const ImMessageConfig &config)
{
    if (paths.size() != 1)
        return {std::nullopt, false, QStringLiteral("一次只能拖入一个文件")};
    const QFileInfo info(paths.first());
    // Asked before the file test, which a folder would fail too and so get the general message. A
    // path that does not exist falls through to that one.
    if (info.isDir())
        return {std::nullopt, false, QStringLiteral("暂不支持拖入文件夹，请选择单个文件")};
    if (!info.isFile() || !info.isReadable())
        return {std::nullopt, false, QStringLiteral("拖入文件失败，请重新尝试")};
    const ImBinarySource source{info.fileName(), info.size(), info.absoluteFilePath()};
    const ComposerAttachmentKind kind =
        composerAttachmentKind(isComposerImageName(source.name), config);
    // The refusal still carries isImage, so the caller knows which kind was turned down.
    if (std::optional<QString> refusal = composerAttachmentRefusal(source, kind.label, kind.limit))
        return {std::nullopt, kind.isImage, *refusal};
    return {source, kind.isImage, {}};
}

} // namespace orvat
