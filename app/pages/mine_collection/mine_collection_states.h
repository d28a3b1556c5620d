#pragma once

#include "app/components/common/text/orvat_label.h"

#include <QLabel>
#include <QWidget>

class QPushButton;

namespace orvat {

class OrvatImageSpinner;

// A small rounded label: a post's type, a creator's interest, a badge.
class MinePill : public OrvatLabel
{
public:
    explicit MinePill(const QString &text = {}, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A bold section heading.
class MineSectionLabel : public OrvatLabel
{
public:
    explicit MineSectionLabel(const QString &text, QWidget *parent = nullptr);
};

// A centred column: the icon in a tinted circle, the title and the message.
class MineCollectionEmptyState : public QWidget
{
public:
    // `glyph`: one character standing for the page's icon.
    MineCollectionEmptyState(const QString &glyph, QWidget *parent = nullptr);

    void setTexts(const QString &title, const QString &message);
    QString title() const;
    QString message() const;
    // The share of the height left empty above the column.
    void setTopShare(int percent);

private:
    QWidget *m_mark;
    QLabel *m_title;
    QLabel *m_message;
    QWidget *m_spacer;
};

// The empty state with an error mark, its message, and "重新加载".
class MineCollectionErrorState : public QWidget
{
    Q_OBJECT
public:
    explicit MineCollectionErrorState(
        const QString &message = QStringLiteral("网络异常或服务暂时不可用，请稍后重试。"),
        QWidget *parent = nullptr);

    QString message() const;
    QPushButton *retryButton() const { return m_retry; }

signals:
    void retryRequested();

private:
    QLabel *m_message;
    QPushButton *m_retry;
};

// Four grey blocks, 176 and 92 pixels high in turn, until the first page is there.
class MineCollectionLoadingState : public QWidget
{
public:
    explicit MineCollectionLoadingState(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The end of a list with more pages: a spinner while they load, else "加载更多".
class MineCollectionFooter : public QWidget
{
    Q_OBJECT
public:
    explicit MineCollectionFooter(QWidget *parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    QPushButton *loadMoreButton() const { return m_button; }
    QSize sizeHint() const override { return {240, 56}; }

signals:
    void loadMoreRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_loading = false;
    QPushButton *m_button;
    OrvatImageSpinner *m_spinner;
};

} // namespace orvat
