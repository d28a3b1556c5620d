#include "attachment_file_name.h"

#include "attachment_errors.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace orvat {

namespace {

// Linux takes at most 255 bytes for one name.
constexpr qsizetype kMaxNameBytes = 255;
// Longer tails after the last dot are treated as part of the name when shortening.
constexpr qsizetype kMaxKeptExtensionLength = 16;

const QString &fallbackName()
{
    static const QString name = QStringLiteral("附件");
    return name;
}

bool isReplaced(char32_t c)
{
    switch (c) {
    case U'\\':
    case U'/':
    case U':':
    case U'*':
    case U'?':
    case U'"':
    case U'<':
    case U'>':
    case U'|':
        return true;
    default:
        break;
    }
    if (c <= 0x1F)
        return true;
    // Bidirectional embeddings, overrides and isolates can make "exe.txt" read as
    // "txt.exe" and hide the real extension.
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

qsizetype utf8Length(QStringView text)
{
    return text.toUtf8().size();
}

// Cuts `text` at a character boundary so that it takes at most `maxBytes` in UTF-8.
QString cutToBytes(const QString &text, qsizetype maxBytes)
{
    if (utf8Length(text) <= maxBytes)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype fitting = 0;
    finder.toStart();
    for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
        if (utf8Length(QStringView(text).left(next)) > maxBytes)
            break;
        fitting = next;
    }
    return text.left(fitting);
}

QString fitNameLength(const QString &name)
{
    if (utf8Length(name) <= kMaxNameBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool keepsExtension = dot > 0 && name.size() - dot - 1 <= kMaxKeptExtensionLength;
    const QString extension = keepsExtension ? name.mid(dot) : QString();
    const QString stem = keepsExtension ? name.left(dot) : name;
    return cutToBytes(stem, kMaxNameBytes - utf8Length(extension)) + extension;
}

bool hasSignature(const QByteArray &bytes, qsizetype offset, QByteArrayView signature)
{
    return bytes.size() >= offset + signature.size() &&
           QByteArrayView(bytes).sliced(offset, signature.size()) == signature;
}

} // namespace

QString attachmentFileName(const QString &name)
{
    QString cleaned;
    cleaned.reserve(name.size());
    for (const char32_t c : name.toUcs4()) {
        if (isReplaced(c))
            cleaned += QLatin1Char('_');
        else
            cleaned += QString::fromUcs4(&c, 1);
    }
    cleaned = cleaned.trimmed();
    if (cleaned.isEmpty() || cleaned == QLatin1String(".") || cleaned == QLatin1String(".."))
        return fallbackName();
    return fitNameLength(cleaned);
}

QString imageFileExtension(const QByteArray &bytes)
{
    if (hasSignature(bytes, 0, "\xFF\xD8\xFF"))
        return QStringLiteral("jpg");
    if (bytes.size() >= 8 && hasSignature(bytes, 0, "\x89PNG"))
        return QStringLiteral("png");
    if (bytes.size() >= 6 && hasSignature(bytes, 0, "GIF"))
        return QStringLiteral("gif");
    if (hasSignature(bytes, 8, "WEBP"))
        return QStringLiteral("webp");
    throw AttachmentFormatException(kUnsupportedImageFormatText);
}

QString chatImageFileName(const QByteArray &bytes, const QString &name)
{
    static const QRegularExpression lastExtension(QStringLiteral("\\.[^.]+\\z"));
    const QString extension = imageFileExtension(bytes);
    QString stem = attachmentFileName(name).remove(lastExtension);
    // A name that was only an extension (".jpg") would otherwise become a hidden file.
    if (stem.isEmpty())
        stem = fallbackName();
    return fitNameLength(stem + QLatin1Char('.') + extension);
}

} // namespace orvat
