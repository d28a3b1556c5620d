/*
 * Declares a fake plug-in whose answers come from a small struct of defaults that a test can
 * replace.
 */
#pragma once

#include "fake_plugin.h"

namespace orvat::test {

// The package-information plug-in answering fixed values.
class FakePackageInfo : public FakePlugin
{
public:
    struct Values
    {
        QString appName = QStringLiteral("Sorvane");
        QString packageName = QStringLiteral("com.brelmoxa.sorv");
        QString version = QStringLiteral("1.0.3");
        QString buildNumber = QStringLiteral("1");
    };

    FakePackageInfo();

    // Replaces all four fields; to alter one, copy values(), change it and pass it back.
    void setValues(Values values) { m_values = std::move(values); }
    const Values &values() const { return m_values; }

protected:
    MethodResult handle(const MethodCall &call) override;

private:
    Values m_values;
};

} // namespace orvat::test
