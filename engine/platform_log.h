#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace orvat {

// The platform log call: one line per (tag, message). The default sink writes to
// standard error; tests install their own to capture lines.
class PlatformLog : public QObject
{
    Q_OBJECT
public:
    using Sink = std::function<void(const QString &tag, const QString &message)>;

    explicit PlatformLog(QObject *parent = nullptr);

    void log(const QString &tag, const QString &message) const;

    // Returns the sink it replaces. A null sink restores the default.
    Sink setSink(Sink sink);

private:
    Sink m_sink;
};

} // namespace orvat
