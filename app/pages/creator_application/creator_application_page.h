/*
 * Declares the page that shows a creator application and files a new one. The public methods are
 * the actions behind its buttons, and the accessors expose the state they change. Work that has to
 * wait runs in static coroutines started by those actions. The record, tags and images belong to
 * the page, while the form's widgets come and go with each rebuild.
 */
#pragma once

#include "app/models/mine/mine_profile.h"
#include "app/viewmodels/creator_application/creator_application_form.h"
#include "framework/widgets/consumer_widget.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace orvat {

class WrapLayout;

// "成为UP主" (/mine/creator-application): the newest application's status,
// and while there is none or it was rejected, the form that files one:
// 1 to 3 industry tags, an intro of at least 10 characters and up to 6
// portfolio images, each uploaded once as it is picked.
class CreatorApplicationPage : public ConsumerWidget
{
    Q_OBJECT
public:
    enum class Shown { loading, error, status, ineligible, form };

    explicit CreatorApplicationPage(QWidget *parent = nullptr);
    ~CreatorApplicationPage() override;

    Shown shown() const { return m_shown; }
    QString status() const { return m_application ? m_application->status : QString(); }
    QStringList chosenInterests() const { return m_interests; }
    QStringList portfolioAssetIds() const;
    bool submitting() const { return m_submitting; }
    bool uploading() const { return m_uploading; }
    QPlainTextEdit *introField() const;
    QAbstractButton *submitButton() const;
    QAbstractButton *addImageTile() const;
    // The key the next submission of the current form goes under.
    QString pendingKey() { return m_key.keyFor(currentForm()); }

    void reload();
    void submit();
    void addImages();
    void removeImage(int index);
    void chooseInterests();

protected:
    void rebuild() override;

private:
    // One uploaded image: the id the application refers to it by, and the bytes its thumbnail is
    // drawn from.
    struct PortfolioImage
    {
        QString assetId;
        QByteArray bytes;
    };

    // Static, because a member coroutine would keep a bare this across its awaits, and the page
    // can be destroyed by then.
    static QCoro::Task<> load(QPointer<CreatorApplicationPage> self, quint64 generation);
    static QCoro::Task<> submitting(QPointer<CreatorApplicationPage> self,
                                    CreatorApplicationForm form, QString key);
    static QCoro::Task<> uploadingImages(QPointer<CreatorApplicationPage> self);
    static QCoro::Task<> choosingInterests(QPointer<CreatorApplicationPage> self);

    CreatorApplicationForm currentForm() const;
    void showApplication();
    void fillForm(QVBoxLayout *list, bool rejected);
    void updateInterests();
    void updatePortfolio();
    void updateSubmit();
    void toast(const QString &text);

    QStackedWidget *m_stack;
    QWidget *m_loadingView;
    QWidget *m_errorView;
    QWidget *m_content;
    QVBoxLayout *m_contentColumn;
    Shown m_shown = Shown::loading;
    // 0 means no load has started, which is how rebuild knows to start the first; a load with an
    // outdated number drops its result.
    quint64 m_generation = 0;
    std::optional<MineCreatorApplication> m_application;
    // True once the current record has filled tags and intro; each newly loaded record resets it.
    bool m_formFilled = false;

    QStringList m_interests;
    QList<PortfolioImage> m_portfolio;
    bool m_uploading = false;
    bool m_submitting = false;
    CreatorApplicationKey m_key;

    // Widgets of the form, deleted when the column is rebuilt. QPointer turns null at that point,
    // so the update methods can test whether there is a form to draw into.
    QPointer<QPlainTextEdit> m_intro;
    QPointer<QLabel> m_counter;
    QPointer<QWidget> m_interestBox;
    QPointer<WrapLayout> m_interestChips;
    QPointer<QPushButton> m_interestButton;
    QPointer<QWidget> m_interestProgress;
    QPointer<QWidget> m_portfolioBox;
    QPointer<WrapLayout> m_portfolioLayout;
    QPointer<QPushButton> m_addTile;
    QPointer<QPushButton> m_submit;
    QPointer<QWidget> m_submitSpinner;
};

} // namespace orvat
