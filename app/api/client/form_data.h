#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace orvat {

struct MultipartFile
{
    QByteArray bytes;
    QString fileName;
    QByteArray contentType = "application/octet-stream";
};

// A multipart/form-data body: text fields and file parts, in the order added.
class FormData
{
public:
    FormData();

    void addField(const QString &name, const QString &value);
    void addFile(const QString &name, MultipartFile file);

    QByteArray boundary() const { return m_boundary; }
    QByteArray contentType() const; // "multipart/form-data; boundary=…"
    QByteArray encode() const;

    // A quoted header parameter value whose control characters, double quotes
    // and backslashes are percent-encoded, so a name can never end the header,
    // add another or escape its closing quote.
    static QByteArray quotedParameter(const QString &value);

private:
    struct Part
    {
        QString name;
        QByteArray bytes;
        std::optional<QString> fileName;
        QByteArray contentType;
    };
    QByteArray m_boundary;
    QList<Part> m_parts;
};

} // namespace orvat
