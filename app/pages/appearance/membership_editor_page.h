#pragma once

#include "app/session/session_state.h"
#include "app/viewmodels/appearance/appearance_editor.h"
#include "framework/widgets/consumer_widget.h"

#include <QPointer>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvat {

class AppearanceFeedback;
class AppearanceResourceGrid;
class AvatarAppearancePreviewCard;
class MembershipCard;
class MembershipNavigationRow;
class MineDetailScaffold;
class OrvatPullRefreshArea;

// The avatar-decoration page ("头像装扮": frames and the badge) and the
// profile-theme page ("主页主题"), one page over the editor of its kind. The
// editor outlives the page: a draft or an unsettled save left behind is
// there again when the page opens. Leaving with either asks first.
class MembershipEditorPage : public ConsumerWidget
{
    Q_OBJECT
public:
    // `container` gives the clock the pull-to-refresh runs on.
    MembershipEditorPage(AppearanceEditorKind kind, ProviderContainer &container,
                         QWidget *parent = nullptr);
    ~MembershipEditorPage() override;

    AppearanceEditorKind kind() const { return m_kind; }
    bool busy() const { return m_busy; }

    MineDetailScaffold *scaffold() const { return m_scaffold; }
    AppearanceFeedback *feedback() const { return m_feedback; }
    AppearanceResourceGrid *grid() const { return m_grid; }
    AvatarAppearancePreviewCard *previewCard() const { return m_previewCard; }
    QPushButton *primaryButton() const { return m_primary; }
    MembershipNavigationRow *noFrameRow() const { return m_noFrame; }
    MembershipNavigationRow *defaultThemeRow() const { return m_defaultTheme; }
    MembershipNavigationRow *previewRow() const { return m_previewRow; }
    MembershipNavigationRow *restoreRow() const { return m_restore; }
    QLabel *currentLine() const { return m_current; }
    QLabel *draftLine() const { return m_draftLine; }
    QWidget *content() const { return m_content; }

    // What the leave gesture does (back button, Escape, mouse back).
    void requestLeave();
    // The primary button.
    void apply();
    void openRestoreSheet();
    void openThemePreview();

protected:
    void rebuild() override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    AppearanceEditor &editor();
    void opened();
    void installLeaveGuard();
    bool mayLeaveFreely();
    void centreContent();

    static QCoro::Task<bool> guardPop(QPointer<MembershipEditorPage> self);
    static QCoro::Task<> runLeave(QPointer<MembershipEditorPage> self);
    static QCoro::Task<> runApply(QPointer<MembershipEditorPage> self);
    static QCoro::Task<> runRestoreSheet(QPointer<MembershipEditorPage> self);
    static QCoro::Task<> runThemePreview(QPointer<MembershipEditorPage> self, QString themeId,
                                         std::optional<AppearanceResource> resource);

    AppearanceEditorKind m_kind;
    bool m_busy = false;
    bool m_leaving = false;
    bool m_allowPop = false;
    bool m_openedOnce = false;
    bool m_guardInstalled = false;
    QMetaObject::Connection m_lifecycle;

    MineDetailScaffold *m_scaffold;
    OrvatPullRefreshArea *m_scroll;
    QWidget *m_content;
    AppearanceFeedback *m_feedback;
    MembershipCard *m_themeCard = nullptr;
    QLabel *m_current = nullptr;
    QLabel *m_draftLine = nullptr;
    QLabel *m_savedNote = nullptr;
    AvatarAppearancePreviewCard *m_previewCard = nullptr;
    AppearanceResourceGrid *m_grid;
    MembershipNavigationRow *m_noFrame = nullptr;
    MembershipNavigationRow *m_defaultTheme = nullptr;
    MembershipNavigationRow *m_previewRow = nullptr;
    QLabel *m_sharedNote = nullptr;
    QLabel *m_unusableNote = nullptr;
    MembershipNavigationRow *m_restore;
    QPushButton *m_primary;
};

} // namespace orvat
