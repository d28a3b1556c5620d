#pragma once

#include <QString>
#include <stdexcept>

namespace orvat {

inline constexpr char kMediaWriteFailedText[] =
    "无法写入所选位置，请重新选择保存位置或检查文件夹权限后重试";
inline constexpr char kMediaReadFailedText[] = "无法读取附件文件";

// Reading or writing a file on the user's disk failed. message() is the text
// shown to the user; detail() says what the system reported.
class MediaFileException : public std::runtime_error
{
public:
    enum class Operation { Read, Write };

    MediaFileException(Operation operation, QString path, QString detail);

    Operation operation() const { return m_operation; }
    const QString &path() const { return m_path; }
    const QString &detail() const { return m_detail; }
    QString message() const;

private:
    Operation m_operation;
    QString m_path;
    QString m_detail;
};

} // namespace orvat
