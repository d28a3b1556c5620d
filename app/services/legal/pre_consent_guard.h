#pragma once

#include <QClipboard>
#include <QObject>
#include <functional>

namespace orvat {

// Keeps the clipboard and the text services out of reach until the basic
// privacy consent is given in this process. While the consent test says no,
// it answers locally, application-wide: copy, cut and paste keys do nothing
// (nothing reaches the system clipboard, nothing is read from it), context
// menus (with their copy, paste and text actions) do not open, the middle
// button does not paste the primary selection, and a clipboard or primary
// selection the application took is released at once. The test is asked on
// every event, so everything works as soon as consent is read or given, and
// is guarded again after a new load of the legal release until it is read.
class PreConsentGuard : public QObject
{
    Q_OBJECT
public:
    using ConsentTest = std::function<bool()>;

    // Installs the guard on the running application, first thing at start-up;
    // when one is installed already, it is returned with `consentGiven` as its
    // new test. The application owns it.
    static PreConsentGuard *ensureInstalled(ConsentTest consentGiven);
    // The installed guard, or null.
    static PreConsentGuard *installed();

    void setConsentTest(ConsentTest consentGiven) { m_consentGiven = std::move(consentGiven); }
    // True while the guard answers locally.
    bool isGuarding() const { return !m_consentGiven || !m_consentGiven(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit PreConsentGuard(ConsentTest consentGiven, QObject *parent);
    void releaseIfOurs(QClipboard::Mode mode);

    ConsentTest m_consentGiven;
    bool m_releasing = false;
};

} // namespace orvat
