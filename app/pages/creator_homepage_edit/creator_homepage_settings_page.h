/*
 * Declares a page widget that keeps three copies of its settings state: the optional loaded
 * document, the editable draft and a baseline of the same draft type. Public calls change or send
 * that state. The slower flows are private coroutines that work through a guarded pointer to the
 * page. The remaining members are flags for work in progress and pointers to the child widgets
 * that show the draft.
 */
#pragma once

#include "app/models/creator/creator_homepage_settings.h"
#include "app/viewmodels/creator_homepage_edit/creator_homepage_settings_rules.h"
#include "framework/widgets/consumer_widget.h"

#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

// Forward declarations suffice because the header only stores and returns pointers; code that
// calls into these widgets must include their headers itself.
class QAbstractButton;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace orvat {

class MineSettingRow;
class OrvatAppBarTextAction;
class OrvatNetworkImage;
class OrvatPullRefreshArea;

// "专属主页编辑" (/mine/creator-homepage-settings): cover (cropped to one of
// seven ratios and uploaded as PNG), pinned works, social links and the
// entry community of the public homepage, as a draft that "保存" sends under
// the settings' version, with a live preview card and "预览主页".
class CreatorHomepageSettingsPage : public ConsumerWidget
{
    Q_OBJECT
public:
    explicit CreatorHomepageSettingsPage(QWidget *parent = nullptr);
    ~CreatorHomepageSettingsPage() override;

    bool isDirty() const;
    // Reads the flag only. The private overload of the same name takes a QPointer and is a
    // coroutine, so the argument list alone decides which one a call means.
    bool saving() const { return m_saving; }
    // Returns a reference into the page, not a snapshot: later edits show through it, and it must
    // not outlive the page.
    const CreatorHomepageSettingsDraft &draft() const { return m_draft; }
    QAbstractButton *saveButton() const;
    MineSettingRow *coverRow() const { return m_coverRow; }
    MineSettingRow *pinnedRow() const { return m_pinnedRow; }
    MineSettingRow *communityRow() const { return m_communityRow; }
    MineSettingRow *linksRow() const { return m_linksRow; }
    QAbstractButton *previewButton() const;

    // The crop page's answer, as the cover flow applies it.
    void applyCroppedCover(QByteArray png, QString ratio);
    void setSocialLinks(const QString &xiaohongshu, const QString &weibo, const QString &bilibili);
    void setPinnedWorks(QList<CreatorFeaturedWork> works);
    // An empty optional stands for no entry community, so no id value has to be reserved for that.
    void setEntryCommunity(std::optional<qint64> id);

    void save();
    void pickCover();
    void openPreview();
    void pullToRefresh();

protected:
    void rebuild() override;
    void showEvent(QShowEvent *event) override;

private:
    // These coroutines are static and take a QPointer because the page can be destroyed while one
    // is suspended. The pointer then reads null, so it has to be tested again after each co_await
    // before any member is touched.
    static QCoro::Task<> saving(QPointer<CreatorHomepageSettingsPage> self);
    static QCoro::Task<> coverFlow(QPointer<CreatorHomepageSettingsPage> self);
    static QCoro::Task<> askReload(QPointer<CreatorHomepageSettingsPage> self);
    static QCoro::Task<bool> guardLeave(QPointer<CreatorHomepageSettingsPage> self);
    static QCoro::Task<> refreshing(QPointer<CreatorHomepageSettingsPage> self);
    static QCoro::Task<> editPinned(QPointer<CreatorHomepageSettingsPage> self);
    static QCoro::Task<> editLinks(QPointer<CreatorHomepageSettingsPage> self);
    static QCoro::Task<> chooseCommunity(QPointer<CreatorHomepageSettingsPage> self);

    void resetFrom(const CreatorHomepageSettings &settings);
    void updateViews();
    // The preview's public profile: from rebuild() only, which watches it.
    void updatePreview();
    void updateCovers();
    void toast(const QString &text);

    // Empty while no settings are held, so test it before reading.
    std::optional<CreatorHomepageSettings> m_document;
    std::optional<qint64> m_syncedVersion;
    CreatorHomepageSettingsDraft m_draft;
    CreatorHomepageSettingsDraft m_baseline;
    bool m_processingCover = false;
    bool m_saving = false;
    bool m_holderLoading = false;
    bool m_guardInstalled = false;

    QStackedWidget *m_stack;
    QWidget *m_loadingView;
    QWidget *m_errorView;
    QWidget *m_content;
    // Starts as null, unlike the other widget pointers here, which have no initializer and hold no
    // usable value until the constructor sets them.
    OrvatPullRefreshArea *m_scroll = nullptr;
    QProgressBar *m_progress;
    OrvatAppBarTextAction *m_save;
    // The preview card.
    QLabel *m_previewCover;
    OrvatNetworkImage *m_previewCoverImage;
    OrvatNetworkImage *m_previewAvatar;
    QLabel *m_previewName;
    QLabel *m_previewStats;
    QLabel *m_previewPinned;
    QPushButton *m_previewReload;
    QPushButton *m_previewButton;
    MineSettingRow *m_coverRow;
    QLabel *m_coverThumb;
    OrvatNetworkImage *m_coverThumbImage;
    MineSettingRow *m_pinnedRow;
    MineSettingRow *m_communityRow;
    MineSettingRow *m_linksRow;
};

} // namespace orvat
