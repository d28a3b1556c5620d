#pragma once

#include "framework/async/timer_handle.h"

#include <QWidget>
#include <chrono>
#include <memory>

class QLabel;
class QPushButton;

namespace orvat {

class Clock;
class OrvatImageSpinner;

// The light green notice over the entry section: the view model's failure
// message and "重试".
class HomeRefreshNotice : public QWidget
{
    Q_OBJECT
public:
    explicit HomeRefreshNotice(QWidget *parent = nullptr);

    void setMessage(const QString &message);
    QString message() const;
    QPushButton *retryButton() const { return m_retry; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void retry();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_text;
    QPushButton *m_retry;
};

// The full-width card of a home without content: the first load's failure
// ("再试一次", busy while a refresh runs) or content with nothing in it
// ("刷新内容" and "寻找宝藏").
class HomeStateCard : public QWidget
{
    Q_OBJECT
public:
    enum class Mark { failed, empty };

    explicit HomeStateCard(QWidget *parent = nullptr);

    // The failure's card: a busy button while `refreshing`.
    void showFailure(const QString &title, bool refreshing);
    void showEmpty();

    Mark mark() const { return m_mark; }
    QString title() const;
    QString message() const;
    QPushButton *primaryButton() const { return m_primary; }
    // "寻找宝藏" of the empty card; hidden on the failure's.
    QPushButton *secondaryButton() const { return m_secondary; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void primaryClicked();
    void secondaryClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int buttonsHeight() const;
    void placeSpinner();

    Mark m_mark = Mark::failed;
    QLabel *m_title;
    QLabel *m_message;
    QPushButton *m_primary;
    QPushButton *m_secondary;
    OrvatImageSpinner *m_spinner;
};

// A white bordered card with one centred grey line ("暂无进行中的精选活动").
class HomeEmptySection : public QWidget
{
    Q_OBJECT
public:
    explicit HomeEmptySection(const QString &text, QWidget *parent = nullptr);

    QString text() const { return m_text; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

// Grey skeleton cards that stand where content will be.
class HomeLoadingCard : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { creator, post };

    explicit HomeLoadingCard(Kind kind, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
};

// A section's title on the left and a text button on the right.
class HomeSectionHeader : public QWidget
{
    Q_OBJECT
public:
    HomeSectionHeader(const QString &title, const QString &action, QWidget *parent = nullptr);

    QString title() const;
    QPushButton *actionButton() const { return m_action; }

    QSize sizeHint() const override;

signals:
    void actionClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_title;
    QPushButton *m_action;
};

// A strip of fixed height that shows a thin progress bar while a refresh
// runs, so the content under it does not jump.
class HomeProgressStrip : public QWidget
{
    Q_OBJECT
public:
    static constexpr int stripHeight = 6;
    static constexpr int barHeight = 3;

    HomeProgressStrip(std::shared_ptr<Clock> clock, QWidget *parent = nullptr);
    ~HomeProgressStrip() override;

    void setRunning(bool running);
    bool running() const { return m_running; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<Clock> m_clock;
    TimerHandle m_frames;
    std::chrono::nanoseconds m_start{0};
    bool m_running = false;
};

// The filled and outlined buttons of the home's cards.
void styleHomeFilledButton(QPushButton *button);
void styleHomeOutlinedButton(QPushButton *button);
void styleHomeTextButton(QPushButton *button, const QColor &color);

} // namespace orvat
