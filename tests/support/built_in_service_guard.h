#pragma once

#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QStringList>

namespace orvat::test {

// Unit tests never reach a service. The addresses this build's client was
// configured with may have a real stand-in behind them (`make run`, the
// end-to-end test, another test run), so a request to one of them fails the
// running test loudly and is sent where nothing answers: a closed port.
// Installed as the application's proxy factory, which every
// QNetworkAccessManager and socket of the process consults.
class BuiltInServiceGuard final : public QNetworkProxyFactory
{
public:
    // `listeners`: "host:port" of each built-in address.
    explicit BuiltInServiceGuard(QStringList listeners);

    // Where the addresses this build was configured with listen.
    static QStringList builtInListeners();
    // Installs a guard for them; the factory is the application's until exit.
    static void install();

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override;

private:
    bool isBuiltIn(const QNetworkProxyQuery &query) const;

    QStringList m_listeners;
};

} // namespace orvat::test
