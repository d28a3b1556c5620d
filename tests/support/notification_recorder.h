#pragma once

#include "engine/event_sink.h"
#include "fake_plugin.h"

#include <vector>

namespace orvat::test {

// The local-notifications plug-in as a recorder: it keeps what was shown and
// cancelled, and sends taps as the desktop would when the user clicks.
class NotificationRecorder : public FakePlugin
{
public:
    struct Shown
    {
        int id = 0;
        QString title;
        QString body;
        bool sound = false;
        QString payload;
    };

    NotificationRecorder();
    ~NotificationRecorder() override;
    void install(BinaryMessenger *messenger) override;

    // What "initialize" answers: true (the default) plays a running
    // notification service, false a desktop without one.
    void setServiceRunning(bool running) { m_serviceRunning = running; }
    int initializeCount() const
    {
        return static_cast<int>(callsOf(QStringLiteral("initialize")).size());
    }

    // Every show, oldest first.
    const QList<Shown> &shown() const { return m_shown; }
    // What is still on screen: the latest show of each id not cancelled since.
    QList<Shown> onScreen() const { return m_onScreen; }
    QList<int> cancelledIds() const { return m_cancelledIds; }
    int cancelAllCount() const { return m_cancelAllCount; }

    // A click on the notification `id` with the payload it was shown with (or
    // an empty one). Returns how many listeners it reached.
    int tap(int id);
    int tap(int id, const QString &payload);
    int tapListenerCount() const;

protected:
    MethodResult handle(const MethodCall &call) override;

private:
    QList<Shown> m_shown;
    QList<Shown> m_onScreen;
    QList<int> m_cancelledIds;
    int m_cancelAllCount = 0;
    bool m_serviceRunning = true;
    std::vector<EventSinkPtr> m_tapSinks;
};

} // namespace orvat::test
