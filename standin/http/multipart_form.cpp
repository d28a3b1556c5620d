/*
 * Splits a multipart/form-data body into named parts and looks them up by name. parse takes the
 * boundary from the content type, walks the body from delimiter to delimiter and hands the bytes
 * between two of them to readPart, which separates headers from data. A body that breaks the
 * format throws at once, so a caller gets either a complete form or none. Repeated names pass
 * parse and are refused only when part asks for that name.
 */
#include "multipart_form.h"

#include "api_error.h"

namespace orvat::standin {

namespace {
constexpr int kMaxParts = 8;
constexpr qsizetype kMaxHeaderBlock = 4096;

ApiError malformed()
{
    return ApiError::invalidParameter(QStringLiteral("表单格式错误"));
}

// The value of `name=` in a header's parameters, quoted or not.
std::optional<QByteArray> parameter(const QByteArray &header, const QByteArray &name)
{
    // The first piece is the header's main value, such as form-data, so the search starts at index
    // 1.
    const QList<QByteArray> pieces = header.split(';');
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QByteArray piece = pieces[i].trimmed();
        const qsizetype eq = piece.indexOf('=');
        if (eq <= 0 || piece.left(eq).trimmed().toLower() != name)
            continue;
        QByteArray value = piece.mid(eq + 1).trimmed();
        // A lone quote is both first and last character; the size check keeps it from being taken
        // for a quoted value.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return std::nullopt;
}

FormPart readPart(const QByteArray &block)
{
    const qsizetype split = block.indexOf("\r\n\r\n");
    if (split < 0 || split > kMaxHeaderBlock)
        throw malformed();
    FormPart part;
    bool disposition = false;
    for (const QByteArray &line : block.left(split).split('\n')) {
        const QByteArray header = line.trimmed();
        if (header.isEmpty())
            continue;
        const qsizetype colon = header.indexOf(':');
        if (colon <= 0)
            throw malformed();
        const QByteArray name = header.left(colon).trimmed().toLower();
        const QByteArray value = header.mid(colon + 1).trimmed();
        if (name == "content-disposition") {
            if (value.split(';').first().trimmed().toLower() != "form-data")
                throw malformed();
            const auto fieldName = parameter(value, "name");
            if (!fieldName || fieldName->isEmpty())
                throw malformed();
            part.name = QString::fromUtf8(*fieldName);
            // An empty filename still sets fileName, so the part counts as a file part.
            if (const auto file = parameter(value, "filename"))
                part.fileName = QString::fromUtf8(*file);
            disposition = true;
        } else if (name == "content-type") {
            part.contentType = value.split(';').first().trimmed().toLower();
        }
    }
    if (!disposition)
        throw malformed();
    part.data = block.mid(split + 4);
    return part;
}
} // namespace

MultipartForm MultipartForm::parse(const QByteArray &contentType, const QByteArray &body)
{
    if (contentType.split(';').first().trimmed().toLower() != "multipart/form-data")
        throw ApiError::unsupportedMediaType();
    const auto boundary = parameter(contentType, "boundary");
    if (!boundary || boundary->isEmpty() || boundary->size() > 200)
        throw malformed();

    const QByteArray delimiter = "--" + *boundary;
    if (!body.startsWith(delimiter))
        throw malformed();
    MultipartForm form;
    qsizetype pos = delimiter.size();
    while (true) {
        if (body.mid(pos, 2) == "--")
            return form; // the closing delimiter; an epilogue is ignored
        if (body.mid(pos, 2) != "\r\n")
            throw malformed();
        pos += 2;
        // The line break before a delimiter belongs to the delimiter, not to the data. With
        // boundary X the delimiter is --X: a match at 50 ends the part at 50 and moves pos to 50 +
        // 2 + 3 = 55, where the next round expects -- or a line break.
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            throw malformed();
        // Checked before appending, so eight parts pass and a ninth is refused.
        if (form.m_parts.size() == kMaxParts)
            throw malformed();
        form.m_parts.append(readPart(body.mid(pos, next - pos)));
        pos = next + 2 + delimiter.size();
    }
}

std::optional<FormPart> MultipartForm::part(const QString &name) const
{
    std::optional<FormPart> found;
    // Goes on after a match, since only a full pass shows a repeat.
    for (const FormPart &p : m_parts) {
        if (p.name != name)
            continue;
        if (found)
            throw ApiError::invalidParameter(QStringLiteral("表单字段 %1 重复").arg(name));
        found = p;
    }
    return found;
}

} // namespace orvat::standin
