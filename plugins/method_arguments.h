#pragma once

#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace orvat {

class MethodReply;

// Typed reads of a method call's argument map. A value of the wrong type reads
// as absent, so callers answer "bad_arguments" instead of guessing.
class MethodArguments
{
public:
    explicit MethodArguments(const QVariant &arguments);

    bool has(const QString &key) const;
    std::optional<QString> text(const QString &key) const;
    // Absent or null reads as `fallback`.
    QString textOr(const QString &key, const QString &fallback = {}) const;
    std::optional<bool> flag(const QString &key) const;
    std::optional<qint64> integer(const QString &key) const;
    std::optional<double> number(const QString &key) const;
    // A list whose every item is text; absent or null reads as empty.
    std::optional<QStringList> textList(const QString &key) const;
    QVariant value(const QString &key) const { return m_map.value(key); }

private:
    QVariantMap m_map;
};

// Reads a plain list of text from a variant (QStringList or a list of strings).
std::optional<QStringList> toTextList(const QVariant &value);
// Lists go on the wire as QVariantList.
QVariantList toWireList(const QStringList &texts);

void answerBadArguments(const MethodReply &reply, const QString &message);
void answerUnavailable(const MethodReply &reply, const QString &message);
void answerFailure(const MethodReply &reply, const QString &message);

} // namespace orvat
