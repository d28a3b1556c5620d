#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

// One part of a multipart/form-data body.
struct FormPart
{
    QString name;
    std::optional<QString> fileName; // present for file parts
    QByteArray contentType;          // lower case, without parameters; may be empty
    QByteArray data;
};

// A parsed multipart/form-data body.
class MultipartForm
{
public:
    // Parses `body` by the boundary of `contentType`. Refuses (ApiError 400
    // 40001, or 415 for another content type) a body that breaks the format,
    // has more than a few parts or oversized part headers.
    static MultipartForm parse(const QByteArray &contentType, const QByteArray &body);

    // The only part of that name; nothing when absent, refused when repeated.
    std::optional<FormPart> part(const QString &name) const;
    const QList<FormPart> &parts() const { return m_parts; }

private:
    QList<FormPart> m_parts;
};

} // namespace orvat::standin
