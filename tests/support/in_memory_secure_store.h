#pragma once

#include "fake_plugin.h"

#include <QMap>
#include <optional>

namespace orvat::test {

// The secure key store plug-in in memory. Failures are injected per operation;
// a failed operation changes nothing. makeUnavailable() plays a desktop
// without a keyring.
class InMemorySecureStore : public FakePlugin
{
public:
    InMemorySecureStore();

    void seed(const QString &key, const QString &value) { m_entries.insert(key, value); }
    std::optional<QString> value(const QString &key) const;
    const QMap<QString, QString> &contents() const { return m_entries; }

    void failNextRead(PlatformError error = injectedFailure());
    void failNextWrite(PlatformError error = injectedFailure());
    void failNextDelete(PlatformError error = injectedFailure());
    void failNextReadAll(PlatformError error = injectedFailure());
    void failNextDeleteAll(PlatformError error = injectedFailure());

protected:
    MethodResult handle(const MethodCall &call) override;

private:
    QMap<QString, QString> m_entries;
};

} // namespace orvat::test
