#include "form_data.h"

#include <QUuid>

namespace orvat {

FormData::FormData()
    : m_boundary("orvat-form-" + QUuid::createUuid().toByteArray(QUuid::Id128))
{}

void FormData::addField(const QString &name, const QString &value)
{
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
        switch (c) {
        case '\r':
            out += "%0D";
            break;
        case '\n':
            out += "%0A";
            break;
        case '"':
            out += "%22";
            break;
        default:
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
            // The type comes from our own callers; strip line breaks all the same.
            QByteArray type = part.contentType;
            type.replace('\r', "").replace('\n', "");
            out += "Content-Type: " + type + "\r\n";
        }
        out += "\r\n";
        out += part.bytes;
        out += "\r\n";
    }
    out += "--" + m_boundary + "--\r\n";
    return out;
}

} // namespace orvat
