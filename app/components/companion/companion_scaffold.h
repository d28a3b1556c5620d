#pragma once

#include "framework/widgets/consumer_widget.h"

#include <QList>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace orvat {

class OrvatSecondaryAppBar;

enum class CompanionErrorBanner { Shown, Hidden };

// The frame of every companion page: the app bar with the title, "返回" and
// the actions; a thin progress bar while the session's command runner works;
// while the runner holds an error (and the banner is on) a banner with its
// text and "知道了", which dismisses it; the body; and the bottom widget,
// when given, on a solid background below it.
//
// The runner is one per session, so its error follows the user to whichever
// companion page is open until dismissed or the next command starts.
class CompanionScaffold : public ConsumerWidget
{
    Q_OBJECT
public:
    // The scaffold takes the widgets.
    CompanionScaffold(const QString &title, QWidget *body, const QList<QWidget *> &actions = {},
                      QWidget *bottom = nullptr,
                      CompanionErrorBanner banner = CompanionErrorBanner::Shown,
                      QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    // Replaces the body or the bottom widget (the old one is deleted; null
    // removes the bottom).
    void setBody(QWidget *body);
    void setBottom(QWidget *bottom);
    void setErrorBanner(CompanionErrorBanner banner);

    OrvatSecondaryAppBar *appBar() const { return m_appBar; }
    QWidget *body() const { return m_body; }
    QWidget *bottom() const { return m_bottom; }
    QProgressBar *progressBar() const { return m_progress; }
    QWidget *errorBanner() const { return m_banner; }
    QString errorBannerText() const;
    QPushButton *dismissButton() const { return m_dismiss; }

    // What back does: the page the scaffold is in closes.
    void closePage();

protected:
    void rebuild() override;

private:
    OrvatSecondaryAppBar *m_appBar;
    QProgressBar *m_progress;
    QWidget *m_banner;
    QLabel *m_bannerText;
    QPushButton *m_dismiss;
    QVBoxLayout *m_column;
    QWidget *m_body;
    QWidget *m_bottomBar;
    QVBoxLayout *m_bottomColumn;
    QWidget *m_bottom = nullptr;
    CompanionErrorBanner m_bannerMode;
};

} // namespace orvat
