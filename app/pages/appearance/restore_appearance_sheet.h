#pragma once

#include "app/viewmodels/appearance/appearance_editor.h"
#include "framework/widgets/consumer_widget.h"

class QPushButton;

namespace orvat {

class AppearanceFeedback;
class MineSettingRow;

// "恢复上次装扮": one ticked row per field of the last restorable choice
// (frame, theme unless avatar only, badge); nothing is restored until a
// ticked row differs from what is in force and "恢复选中的装扮" is pressed.
class RestoreAppearanceSheet : public ConsumerWidget
{
    Q_OBJECT
public:
    explicit RestoreAppearanceSheet(bool avatarOnly, QWidget *parent = nullptr);

    AppearanceEditorKind kind() const { return m_kind; }
    MineSettingRow *row(const QString &field) const;
    QPushButton *restoreButton() const { return m_restore; }
    QPushButton *closeButton() const { return m_close; }

protected:
    void rebuild() override;
    void showEvent(QShowEvent *event) override;

private:
    AppearanceEditor &editor();
    static QCoro::Task<> runRestore(QPointer<RestoreAppearanceSheet> self);

    AppearanceEditorKind m_kind;
    bool m_loaded = false;
    AppearanceFeedback *m_feedback;
    QList<std::pair<QString, MineSettingRow *>> m_rows;
    QPushButton *m_restore;
    QPushButton *m_close;
};

} // namespace orvat
