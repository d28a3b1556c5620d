#pragma once

#include "fake_plugin.h"

namespace orvat::test {

// The URL-opening plug-in as a recorder with configurable answers.
class UrlLauncherRecorder : public FakePlugin
{
public:
    UrlLauncherRecorder();

    // What "canLaunch" answers (true by default).
    void setCanLaunch(bool answer) { m_canLaunch = answer; }
    // Whether "launch" opens anything (true by default); false answers false.
    void setLaunchSucceeds(bool succeeds) { m_launchSucceeds = succeeds; }

    // URLs that "launch" opened, oldest first (every attempt is in calls()).
    const QStringList &launched() const { return m_launched; }

protected:
    MethodResult handle(const MethodCall &call) override;

private:
    bool m_canLaunch = true;
    bool m_launchSucceeds = true;
    QStringList m_launched;
};

} // namespace orvat::test
