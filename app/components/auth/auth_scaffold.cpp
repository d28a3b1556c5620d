#include "auth_scaffold.h"

#include "auth_text.h"
#include "framework/widgets/keyboard_focus_area.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvat {

AuthScaffold::AuthScaffold(AuthScaffoldOptions options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("auth_scaffold"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    // The app's pages drop the focus on a click into empty space; this one may keep it.
    setKeepsFocusOnClick(this, m_options.keepsFocus);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setFocusPolicy(Qt::NoFocus);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("auth_scaffold_content"));
    m_content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(m_content);
    m_column->setSpacing(0);
    m_column->addSpacing(m_options.topSpacing);

    m_title = makeAuthLabel(m_options.title, m_options.titleStyle);
    m_title->setObjectName(QStringLiteral("auth_title"));
    m_title->setAccessibleName(m_options.title);
    m_column->addWidget(m_title);
    m_column->addSpacing(8);

    m_heading = new QWidget;
    m_heading->setObjectName(QStringLiteral("auth_heading"));
    m_column->addWidget(m_heading);
    m_column->addSpacing(m_options.headingGap);

    m_form = new QVBoxLayout;
    m_form->setSpacing(0);
    m_form->setContentsMargins(0, 0, 0, 0);
    m_column->addLayout(m_form);
    m_column->addStretch(1);

    m_footerSlot = new QVBoxLayout;
    m_footerSlot->setContentsMargins(0, 0, 0, 0);
    m_column->addLayout(m_footerSlot);
    m_column->addSpacing(28);

    m_scroll->setWidget(m_content);
    // setWidget() turns filling on; the scaffold paints the white itself.
    m_content->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    m_content->installEventFilter(this);
    applyPadding();
}

void AuthScaffold::setHeading(const QString &text, QWidget *trailing)
{
    auto *row = new QHBoxLayout(m_heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QLabel *label = makeAuthLabel(text, m_options.headingStyle, AuthLabelWrap::Wrap);
    label->setObjectName(QStringLiteral("auth_heading_text"));
    if (trailing) {
        // The text and the wordmark read as one line.
        label->setWordWrap(false);
        row->addWidget(label, 0, Qt::AlignVCenter);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
        row->addStretch(1);
    } else {
        row->addWidget(label);
    }
}

void AuthScaffold::addChild(QWidget *child)
{
    m_form->addWidget(child);
}

void AuthScaffold::addSpacing(int height)
{
    m_form->addSpacing(height);
}

void AuthScaffold::setFooter(QWidget *footer)
{
    delete m_footer;
    m_footer = footer;
    if (!footer)
        return;
    // A footer that wraps its text takes the whole width (and centres itself),
    // so its height follows the width it gets.
    if (footer->sizePolicy().hasHeightForWidth())
        m_footerSlot->addWidget(footer);
    else
        m_footerSlot->addWidget(footer, 0, Qt::AlignHCenter);
}

int AuthScaffold::startPadding() const
{
    if (width() < narrowWidth)
        return narrowPadding;
    return m_options.startPadding.value_or(defaultPadding);
}

int AuthScaffold::endPadding() const
{
    if (width() < narrowWidth)
        return narrowPadding;
    return m_options.endPadding.value_or(defaultPadding);
}

void AuthScaffold::applyPadding()
{
    // On a wide window the form keeps a readable width in the middle.
    const int spare = std::max(0, (width() - maxFormWidth - startPadding() - endPadding()) / 2);
    const QMargins wanted(startPadding() + spare, 0, endPadding() + spare, 0);
    if (m_column->contentsMargins() != wanted)
        m_column->setContentsMargins(wanted);
}

void AuthScaffold::paintEvent(QPaintEvent *)
{
    // Painted here rather than through the palette, which the app's style sheet
    // may take over.
    QPainter(this).fillRect(rect(), Qt::white);
}

void AuthScaffold::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyPadding();
}

bool AuthScaffold::eventFilter(QObject *watched, QEvent *event)
{
    // A press that no control took reaches the content: it puts the keyboard away.
    if (watched == m_content && event->type() == QEvent::MouseButtonPress && !keepsFocus()) {
        if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
            focused->clearFocus();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvat
