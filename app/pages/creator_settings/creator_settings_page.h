/*
 * Declares a settings page built around one provider container, with three subscriptions kept for
 * the page's lifetime and raw pointers to the widgets it updates later. Five of the six public row
 * actions have a private static coroutine with the matching name, which can outlast the click that
 * began it. The lookups and widget accessors let a caller inspect the page without walking its
 * child tree.
 */
#pragma once

#include "app/viewmodels/creator_settings/creator_settings_view_model.h"
#include "framework/state/provider_container.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace orvat {

class MineSettingRow;
class OrvatImageSpinner;
class OrvatPullRefreshArea;

// "创作者设置": the creator's preferences (main interests under review,
// watermark, post visibility, the homepage), interaction (content
// management, managers, direct messages, auto reply) and certification.
class CreatorSettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit CreatorSettingsPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~CreatorSettingsPage() override;

    MineSettingRow *row(const QString &title) const;
    QWidget *shownPart() const;
    QLabel *errorTitle() const { return m_errorTitle; }
    QPushButton *errorButton() const { return m_errorButton; }
    QProgressBar *progress() const { return m_progress; }

    static QString directMessageLabel(const QString &policy);
    static QString certifiedAtText(const std::optional<QString> &certifiedAt);
    static bool isIdentityNotActive(std::exception_ptr error);

    // The row actions.
    void openInterests();
    void openPendingInterests();
    void openWatermark();
    void openVisibility();
    void openDirectMessages();
    void openAutoReply();

private:
    // Static with a QPointer, so the coroutine frame holds no hidden `this`: after a co_await the
    // page may have been destroyed, and `self` then reads as null. Check it again after each
    // suspension before using it.
    static QCoro::Task<> runInterests(QPointer<CreatorSettingsPage> self);
    static QCoro::Task<> runWatermark(QPointer<CreatorSettingsPage> self);
    static QCoro::Task<> runVisibility(QPointer<CreatorSettingsPage> self);
    static QCoro::Task<> runDirectMessages(QPointer<CreatorSettingsPage> self);
    static QCoro::Task<> runAutoReply(QPointer<CreatorSettingsPage> self);
    // `settings` is taken by value so the coroutine owns its copy while suspended, whatever
    // happens to the caller's object.
    static QCoro::Task<> runSave(QPointer<CreatorSettingsPage> self, CreatorSettings settings);
    static QCoro::Task<> runPull(QPointer<CreatorSettingsPage> self);

    CreatorSettingsViewModel &holder() const;
    void refresh();
    void push(const QString &location);
    void toast(const QString &text);
    void lifecycleChanged();

    // Held by reference, so the container must outlive the page.
    ProviderContainer &m_container;
    ProviderSubscription m_settings;
    ProviderSubscription m_watermark;
    ProviderSubscription m_visibility;
    QStackedWidget *m_stack = nullptr;
    OrvatImageSpinner *m_spinner = nullptr;
    QLabel *m_errorTitle = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_errorButton = nullptr;
    QProgressBar *m_progress = nullptr;
    OrvatPullRefreshArea *m_area = nullptr;
    // QHash has no defined iteration order, so the order of rows on screen can't be taken from
    // here.
    QHash<QString, MineSettingRow *> m_rows;
    QList<QWidget *> m_dividers;
    bool m_notActive = false;
};

} // namespace orvat
