/*
 * Collects text fields and files and serializes them into one multipart body. Parts stay in the
 * order added, and encode() separates them with the boundary chosen at construction, so the header
 * from contentType() matches the body of the same object.
 */
#include "form_data.h"

#include <QUuid>

namespace orvat {

// Id128 writes the UUID as 32 hex digits without braces or dashes.
FormData::FormData()
    : m_boundary("orvat-form-" + QUuid::createUuid().toByteArray(QUuid::Id128))
{}

void FormData::addField(const QString &name, const QString &value)
{
    // The missing file name marks a text field: encode() then writes neither a filename nor a
    // Content-Type.
    m_parts.append(Part{name, value.toUtf8(), std::nullopt, {}});
}

void FormData::addFile(const QString &name, MultipartFile file)
{
    m_parts.append(
        Part{name, std::move(file.bytes), std::move(file.fileName), std::move(file.contentType)});
}

QByteArray FormData::contentType() const
{
    return "multipart/form-data; boundary=" + m_boundary;
}

QByteArray FormData::quotedParameter(const QString &value)
{
    QByteArray out = "\"";
    for (const char c : value.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        // Control characters could end the header line; a quote or a
        // backslash would end or escape the quoted text.
        if (byte < 0x20 || byte == 0x7F || c == '"' || c == '\\') {
            out += '%';
            // A line feed gives `a`, padded to `0a`, so it is written as `%0A`; a double quote
            // becomes `%22`.
            out += QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

QByteArray FormData::encode() const
{
    QByteArray out;
    for (const auto &part : m_parts) {
        out += "--" + m_boundary + "\r\n";
        out += "Content-Disposition: form-data; name=" + quotedParameter(part.name);
        if (part.fileName)
            out += "; filename=" + quotedParameter(*part.fileName);
        out += "\r\n";
        if (part.fileName) {
            // The type comes from our own callers; strip control characters all the same.
            QByteArray type = part.contentType;
            type.removeIf([](char c) {
                const auto byte = static_cast<unsigned char>(c);
                return byte < 0x20 || byte == 0x7F;
            });
            out += "Content-Type: " + type + "\r\n";
        }
        out += "\r\n";
        out += part.bytes;
        out += "\r\n";
    }
    // The two trailing dashes close the body; without parts this line is the whole output.
    out += "--" + m_boundary + "--\r\n";
    return out;
}

} // namespace orvat
