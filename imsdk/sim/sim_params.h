#pragma once

#include "framework/json/json.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace orvat {

// A parameter of a call that is missing, of the wrong type or out of range.
// The service answers it with ERR_INVALID_PARAMETERS naming the parameter.
class SimBadParam : public std::runtime_error
{
public:
    explicit SimBadParam(const char *name);
    QString name() const { return m_name; }

private:
    QString m_name;
};

// Reads the parameters of one call strictly: every getter throws SimBadParam
// unless the member has the expected JSON type and fits its limits. An
// optional member may be missing or null.
class SimParams
{
public:
    explicit SimParams(const Json &params);

    QString text(const char *key, qsizetype maxLength) const;
    std::optional<QString> optionalText(const char *key, qsizetype maxLength) const;
    qint64 integer(const char *key, qint64 min, qint64 max) const;
    std::optional<qint64> optionalInteger(const char *key, qint64 min, qint64 max) const;
    bool boolean(const char *key, bool fallback) const;
    QStringList textList(const char *key, qsizetype maxItems, qsizetype maxLength) const;
    std::optional<QList<qint64>> optionalIntegerList(const char *key, qsizetype maxItems) const;
    Json array(const char *key, qsizetype maxItems) const;
    std::optional<Json> optionalObject(const char *key) const;

private:
    const Json *member(const char *key) const; // null when missing or JSON null
    const Json &m_params;
};

} // namespace orvat
