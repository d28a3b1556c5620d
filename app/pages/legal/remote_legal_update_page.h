#pragma once

#include "app/models/legal/remote_legal_update.h"
#include "app/services/legal/remote_legal_state.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace orvat {

class PrivacyConsentContent;

// Asks the user about one remote legal update: the consent screen body with
// the update's presentation, an introduction paragraph for its kind (a notice,
// a "bootstrap" release, or an optional purpose), "同意并继续" or "我知道了",
// and "暂不同意". The answer goes to the state; then the completion runs,
// except after declining a "bootstrap" release, which keeps the page.
class RemoteLegalUpdatePage : public QWidget
{
    Q_OBJECT
public:
    RemoteLegalUpdatePage(std::shared_ptr<RemoteLegalState> state, RemoteLegalUpdate update,
                          std::function<void()> onComplete, QWidget *parent = nullptr);

    const RemoteLegalUpdate &update() const { return m_update; }
    PrivacyConsentContent *content() const { return m_content; }
    bool isSaving() const { return m_saving; }
    bool isDeclined() const { return m_declined; }
    std::optional<QString> errorMessage() const { return m_error; }

    // The introduction paragraph for `update`.
    static QString introFor(const RemoteLegalUpdate &update);

    void choose(bool accept);
    void openDocument(const QString &label);
    // What runs once the answer is stored (and the page is done).
    void setCompletion(std::function<void()> onComplete) { m_onComplete = std::move(onComplete); }

private:
    friend struct RemoteLegalUpdatePageRun;

    std::shared_ptr<RemoteLegalState> m_state;
    RemoteLegalUpdate m_update;
    std::function<void()> m_onComplete;
    PrivacyConsentContent *m_content;
    bool m_saving = false;
    bool m_declined = false;
    std::optional<QString> m_error;
};

} // namespace orvat
