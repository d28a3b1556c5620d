#pragma once

#include "auth_style.h"

#include <QWidget>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace orvat {

// How a signed-out page fills its frame.
struct AuthScaffoldOptions
{
    QString title;
    int topSpacing = 56;
    int headingGap = 40;
    std::optional<int> startPadding; // 32 when absent
    std::optional<int> endPadding;   // 32 when absent
    AuthTextStyle titleStyle = AuthStyle::defaultTitle();
    AuthTextStyle headingStyle = AuthStyle::defaultHeading();
    // True: a click outside the controls keeps the keyboard focus where it is.
    bool keepsFocus = false;
};

// The frame of the signed-out pages: on white, a large title, a heading line,
// the form and a footer at the bottom. The content scrolls and is at least as
// tall as the window, so a short form leaves the footer at the bottom. Below
// 240 wide the sides shrink to 16; on a wide window the form
// stays at most maxFormWidth wide, centred.
class AuthScaffold : public QWidget
{
    Q_OBJECT
public:
    static constexpr int narrowWidth = 240;
    static constexpr int narrowPadding = 16;
    static constexpr int defaultPadding = 32;
    // The widest the form grows between its paddings.
    static constexpr int maxFormWidth = 400;

    explicit AuthScaffold(AuthScaffoldOptions options, QWidget *parent = nullptr);

    // The line under the title: a text in the heading style, optionally
    // followed by `trailing` (such as the wordmark). The scaffold takes it.
    void setHeading(const QString &text, QWidget *trailing = nullptr);
    // The form, in order; the scaffold takes the widgets.
    void addChild(QWidget *child);
    void addSpacing(int height);
    // Centred at the bottom; the scaffold takes it.
    void setFooter(QWidget *footer);

    QLabel *titleLabel() const { return m_title; }
    QWidget *heading() const { return m_heading; }
    QWidget *footer() const { return m_footer; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *content() const { return m_content; }
    // The side padding for the current width.
    int startPadding() const;
    int endPadding() const;
    bool keepsFocus() const { return m_options.keepsFocus; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyPadding();

    AuthScaffoldOptions m_options;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_column;
    QLabel *m_title;
    QWidget *m_heading;
    QVBoxLayout *m_form;
    QWidget *m_footer = nullptr;
    QVBoxLayout *m_footerSlot;
};

} // namespace orvat
