#pragma once

#include <QPointer>
#include <QString>
#include <optional>

class QWidget;

namespace orvat {

class AuthAgreement;
class ProviderContainer;

// The agreement of a sign-in or registration page: whether the box is ticked,
// for which legal release, and a count of the user's interactions. Any change
// of the box or opening of a document counts as an interaction, so a result
// that arrives after one is dropped.
class AuthConsent
{
public:
    AuthConsent(QWidget &page, ProviderContainer &container);

    // The box that shows the value; set() keeps it in step.
    void bind(AuthAgreement *box);

    bool agreed() const { return m_agreed; }
    int interaction() const { return m_interaction; }

    void set(bool value);
    // Another interaction, such as opening a document.
    void touch() { ++m_interaction; }

    // Ticked, or a toast asking for it.
    bool require();
    // Ticked for the release in force; a newer release unticks the box.
    bool requireCurrentRelease();
    // The box was ticked for an older release: untick it and say so.
    void releaseChanged();
    bool tickedForCurrentRelease() const;

    // The page still shows, the box is ticked, and nothing happened since
    // `interaction`.
    bool sameInteraction(int interaction) const;
    // sameInteraction() for the release in force.
    bool actionCurrent(int interaction) const;

    // Prepares the consent for a registration-kind request (registration,
    // finding a password); false, with a toast where it says why, when the
    // request must not go. `action` names it in the log.
    bool prepare(int interaction, const QString &action);

private:
    std::optional<QString> currentIdentity() const;
    void toast(const QString &text) const;

    QWidget *m_page;
    ProviderContainer *m_container;
    QPointer<AuthAgreement> m_box;
    bool m_agreed = false;
    std::optional<QString> m_agreedIdentity;
    int m_interaction = 0;
};

} // namespace orvat
