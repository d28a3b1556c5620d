#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace orvat {

// One running window per user and profile. The first start listens on a
// local socket only its user may open; a later start on the same profile
// hands its share link to it and ends. What arrives is untrusted: one line
// of at most a link's length, within a few seconds, passed through the same
// parser as the command line.
class AppInstanceChannel : public QObject
{
    Q_OBJECT
public:
    // Answers the link to open for a received line, or nothing to refuse it.
    using LinkParser = std::function<std::optional<QString>(const QString &)>;

    static constexpr int kTimeoutMs = 3000;

    AppInstanceChannel(QString serverName, LinkParser parser, QObject *parent = nullptr);
    ~AppInstanceChannel() override;

    // The socket of this user's instance on `profileDirectory`: in the user's
    // runtime folder where there is one, named after the user and a hash of
    // the folder (so two profiles of one user are two instances).
    static QString serverNameFor(const QString &profileDirectory);
    // serverNameFor() the app's data folder (call once the application name is set).
    static QString serverNameForThisProfile();

    const QString &serverName() const { return m_serverName; }

    // Whether an instance listens on the name now.
    bool isInstanceRunning() const;
    // Hands `link` to the running instance; true once it confirmed taking it.
    // False when none answers (the caller then starts as the instance).
    bool handOff(const QString &link) const;
    // Starts listening. A socket left by an instance that ended is replaced;
    // a live one is left alone (false).
    bool listen();
    bool isListening() const;

signals:
    // A link another start handed over.
    void linkReceived(const QString &link);
    // A connection that sent no acceptable link; nothing of it is kept.
    void linkRefused();

private:
    void accept();
    void readFrom(QLocalSocket *socket);

    QString m_serverName;
    LinkParser m_parser;
    QLocalServer *m_server = nullptr;
};

} // namespace orvat
