/*
 * Declares the homepage editing page, whose state falls into three layers: the last document
 * received, the baseline the draft started from, and the draft itself. The intro half of the draft
 * lives in the text field, the works half in m_draft. Coroutines are static and take a QPointer,
 * so they can go on after the page is destroyed.
 */
#pragma once

#include "app/models/creator/creator_homepage.h"
#include "framework/widgets/consumer_widget.h"

#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace orvat {

class FeaturedWorksEditor;
class MineInlineNotice;
class MineSettingRow;
class OrvatAppBarTextAction;
class OrvatPullRefreshArea;

// "创作者主页" (/mine/creator-homepage): the creator edits the intro and the
// ordered featured works of the homepage as a local draft that "保存" sends
// under the document's version; the rest of the document is shown read-only.
// Leaving with unsaved edits asks first.
class CreatorHomepagePage : public ConsumerWidget
{
    Q_OBJECT
public:
    explicit CreatorHomepagePage(QWidget *parent = nullptr);
    ~CreatorHomepagePage() override;

    bool isDirty() const;
    // True from save() until the request has ended; the static overload below is the coroutine
    // doing the work.
    bool saving() const { return m_saving; }
    QList<CreatorFeaturedWork> draftWorks() const { return m_draft; }
    QPlainTextEdit *introField() const { return m_intro; }
    QAbstractButton *saveButton() const;
    FeaturedWorksEditor *worksEditor() const { return m_works; }

    void save();
    void moveWork(int from, int to);
    void removeWork(qint64 postId);
    void openPicker();
    void pullToRefresh();

protected:
    void rebuild() override;
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<> saving(QPointer<CreatorHomepagePage> self, qint64 version,
                                QList<qint64> ids, QString intro);
    static QCoro::Task<> picking(QPointer<CreatorHomepagePage> self);
    static QCoro::Task<bool> guardLeave(QPointer<CreatorHomepagePage> self);
    static QCoro::Task<> askReload(QPointer<CreatorHomepagePage> self);

    void adopt(const CreatorHomepage &document);
    void refreshDraftViews();
    void updateActions();
    void installLeaveGuard();
    void toast(const QString &text);

    std::optional<CreatorHomepage> m_document;
    // The version the draft was last reset from; empty until the first document is adopted.
    std::optional<qint64> m_syncedVersion;
    // The intro and post ids that isDirty() compares with; adopt() and a confirmed leave replace
    // them.
    QString m_baselineIntro;
    QList<qint64> m_baselineIds;
    QList<CreatorFeaturedWork> m_draft;
    bool m_saving = false;
    bool m_reloading = false;
    // Whether the watched state was loading at the last rebuild(); blocks saving.
    bool m_holderLoading = false;
    bool m_guardInstalled = false;
    bool m_mayPublish = false;

    QStackedWidget *m_stack;
    QWidget *m_loadingView;
    QWidget *m_errorView;
    QWidget *m_content = nullptr;
    // Null until the first rebuild(), which creates it around m_content.
    OrvatPullRefreshArea *m_scroll;
    QProgressBar *m_progress;
    OrvatAppBarTextAction *m_save;
    QPushButton *m_publish;
    MineInlineNotice *m_dirtyNotice;
    QLabel *m_certName;
    QLabel *m_certTime;
    QWidget *m_tags;
    QPlainTextEdit *m_intro;
    QLabel *m_counter;
    FeaturedWorksEditor *m_works;
    QPushButton *m_addHeader;
    QPushButton *m_addTile;
    MineSettingRow *m_communities;
    MineSettingRow *m_groups;
};

} // namespace orvat
