#pragma once

#include "app/models/companion/companion_provider.h"
#include "framework/json/json.h"
#include "framework/state/async_value.h"

#include <QPushButton>
#include <QWidget>
#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace orvat {

class CompanionAsync;
class MineCompactSwitch;
class OrvatInputField;

// One cell of the workbench counts: the number over its label; a tap opens
// the service person's orders of its status group.
struct CompanionDashboardCell
{
    const char *key;
    QString label;
    QString statusGroup;
};
const std::array<CompanionDashboardCell, 3> &companionDashboardCells();

// The approved service person's panel: avatar, name, "服务人员 · 已审核",
// the accepting switch ("provider-accepting-switch") with "接单中" or
// "已暂停", the introduction and the three counts.
class CompanionProviderProfilePanel : public QWidget
{
    Q_OBJECT
public:
    CompanionProviderProfilePanel(std::function<void(bool accepting)> onSwitch,
                                  std::function<void(const QString &location)> open,
                                  std::function<void()> retryDashboard, QWidget *parent = nullptr);

    void setProfile(const CompanionProvider &profile);
    void setDashboard(const AsyncValue<Json> &dashboard);
    // While a companion command runs the switch cannot be used.
    void setBusy(bool busy);

    MineCompactSwitch *acceptingSwitch() const { return m_switch; }
    QLabel *switchLabel() const { return m_switchLabel; }
    QLabel *nameLabel() const { return m_name; }
    CompanionAsync *dashboardView() const { return m_dashboard; }
    // The count cell of `index` (0 to 2), null while the counts are not shown.
    QPushButton *countCell(int index) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Avatar;

    void elideIntroduction();

    std::function<void(const QString &)> m_open;
    Avatar *m_avatar;
    QLabel *m_name;
    MineCompactSwitch *m_switch;
    QLabel *m_switchLabel;
    QLabel *m_introduction;
    CompanionAsync *m_dashboard;
    CompanionProvider m_profile;
};

// The application to become a service person: four required fields with
// their counters, checked only on submit.
class CompanionProviderApplicationForm : public QWidget
{
    Q_OBJECT
public:
    struct Field
    {
        QString label;
        int maxLength;
        bool multiLine;
    };
    static const std::array<Field, 4> &fields();

    // `texts` fill the fields; `changed` hears every edit (field index, text).
    CompanionProviderApplicationForm(const std::array<QString, 4> &texts,
                                     std::function<void(int, const QString &)> changed,
                                     std::function<void()> submit, QWidget *parent = nullptr);

    // Marks every blank field ("请填写" and its label); true when none is.
    bool validate();
    // The body of POST /provider/applications: the trimmed texts.
    OrderedJson body() const;
    void setBusy(bool busy);

    QString text(int field) const;
    void setText(int field, const QString &text);
    OrvatInputField *field(int index) const { return m_fields[size_t(index)]; }
    QLabel *counter(int index) const { return m_counters[size_t(index)]; }
    QPushButton *submitButton() const { return m_submit; }

private:
    void updateCounter(int index);

    std::array<OrvatInputField *, 4> m_fields{};
    std::array<QLabel *, 4> m_counters{};
    std::array<QWidget *, 4> m_editors{};
    QPushButton *m_submit;
    std::function<void(int, const QString &)> m_changed;
};

// The status panel shown before approval.
QWidget *companionProviderStatusPanel(const CompanionProvider &profile);
// Whether the status lets the user apply (again): empty, "none" or "rejected".
bool companionProviderMayApply(const QString &status);

} // namespace orvat
