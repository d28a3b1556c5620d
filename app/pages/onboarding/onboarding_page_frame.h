#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace orvat {

class OnboardingLogoutButton;
class OnboardingProgressBar;
class ProviderContainer;

// The frame both onboarding steps share: on white, the progress bar at the
// top left (after an optional leading control such as a back button), the
// sign-out button in the top right corner, a title, a line under it, the
// step's body and a bottom bar. On a wide window the column stays at most
// maxColumnWidth wide, centred.
class OnboardingPageFrame : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxColumnWidth = 480;
    static constexpr int sidePadding = 24;

    OnboardingPageFrame(ProviderContainer &container, int step, const QString &title,
                        const QString &subtitle, QWidget *parent = nullptr);

    // A control before the progress bar; the frame takes it.
    void setLeading(QWidget *leading);
    // The body between the subtitle and the bottom bar; it takes the space left.
    void setBody(QWidget *body);
    // The bottom bar; the frame takes it.
    void setBottom(QWidget *bottom);

    OnboardingProgressBar *progressBar() const { return m_progress; }
    OnboardingLogoutButton *logoutButton() const { return m_logout; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeColumn();

    QWidget *m_column;
    QVBoxLayout *m_columnLayout;
    QWidget *m_header;
    OnboardingProgressBar *m_progress;
    OnboardingLogoutButton *m_logout;
    QLabel *m_title;
    QLabel *m_subtitle;
    QWidget *m_body = nullptr;
    QWidget *m_bottom = nullptr;
};

} // namespace orvat
