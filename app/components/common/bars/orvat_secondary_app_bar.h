#pragma once

#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QLabel;

namespace orvat {

class OrvatIconButton;

// The app bar of every secondary page: 52 px of white bar and a 1-pixel
// divider, a back button at the start, the title centred across the whole bar
// (elided when it would run into the side widgets) and optional actions at the
// end. The back button only emits backRequested(); the page decides what back
// means.
class OrvatSecondaryAppBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barHeight = 52;
    static constexpr int preferredHeight = barHeight + 1;

    explicit OrvatSecondaryAppBar(const QString &title = QString(), QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const { return m_title; }

    // Shows `icon` in the back button instead of the default chevron.
    void setBackIcon(const QIcon &icon);
    QAbstractButton *backButton() const;

    // Appends a widget, such as an OrvatAppBarTextAction, to the actions at the end.
    void addTrailingWidget(QWidget *widget);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void backRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutTitle();

    QString m_title;
    OrvatIconButton *m_back;
    QWidget *m_actions;
    QHBoxLayout *m_actionsLayout;
    QLabel *m_titleLabel;
};

} // namespace orvat
