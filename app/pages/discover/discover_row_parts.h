#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace orvat {

// The small light-green tag beside a post's author ("创作者动态", "生活记录").
class DiscoverPill : public QWidget
{
    Q_OBJECT
public:
    explicit DiscoverPill(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

// What stands in for a picture that has not arrived: a soft box with a
// picture mark.
class DiscoverImagePlaceholder : public QWidget
{
public:
    explicit DiscoverImagePlaceholder(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A section title of the community tab, with an optional text button at
// its end ("查看更多", or "加载中…" and disabled while the next page loads).
class DiscoverSectionTitle : public QWidget
{
    Q_OBJECT
public:
    explicit DiscoverSectionTitle(QWidget *parent = nullptr);

    // An empty `button` hides it.
    void set(const QString &title, const QString &button, bool buttonEnabled);
    QLabel *label() const { return m_label; }
    QPushButton *button() const { return m_button; }

    QSize sizeHint() const override;

signals:
    void buttonClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_label;
    QPushButton *m_button;
};

// A centred block that fills the free space of a list: a mark, a text and
// an optional filled button (the failed first load's "重新加载").
class DiscoverStatusBlock : public QWidget
{
    Q_OBJECT
public:
    enum class Mark { failed, empty };

    explicit DiscoverStatusBlock(QWidget *parent = nullptr);

    void set(Mark mark, const QString &text, const QString &button);
    QString text() const;
    QPushButton *button() const { return m_button; }

    QSize sizeHint() const override;

signals:
    void buttonClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect markRect() const;

    Mark m_mark = Mark::empty;
    QLabel *m_label;
    QPushButton *m_button;
};

// The filled, rounded look of the page's own push buttons.
void styleDiscoverFilledButton(QPushButton *button);
void styleDiscoverOutlinedButton(QPushButton *button);
void styleDiscoverTextButton(QPushButton *button);

} // namespace orvat
