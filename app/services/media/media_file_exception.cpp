/*
 * Builds two texts for a failed file operation: an English what() with path and system detail, and
 * a fixed message for the user.
 */
#include "media_file_exception.h"

namespace orvat {

namespace {
const char *operationName(MediaFileException::Operation operation)
{
    return operation == MediaFileException::Operation::Read ? "read" : "write";
}
} // namespace

// The base class is initialised before the members, so the text is built before `path` and
// `detail` are moved from.
MediaFileException::MediaFileException(Operation operation, QString path, QString detail)
    : std::runtime_error(QStringLiteral("cannot %1 %2: %3")
                             .arg(QLatin1String(operationName(operation)), path, detail)
                             .toStdString())
    , m_operation(operation)
    , m_path(std::move(path))
    , m_detail(std::move(detail))
{}

QString MediaFileException::message() const
{
    return QString::fromUtf8(m_operation == Operation::Read ? kMediaReadFailedText
                                                            : kMediaWriteFailedText);
}

} // namespace orvat
