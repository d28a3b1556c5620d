/*
 * Builds the search row and turns what the user does in it into three signals; it runs no search
 * itself. Text submission, cancelling and refreshing are left to whoever connects to those
 * signals. The results kind adds two icon buttons, and for the entry kind their pointers stay
 * null. The field's key presses pass through this widget's event filter first, which is how Esc
 * becomes a cancel.
 */
#include "search_header_bar.h"

#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/input/orvat_input_field.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_theme.h"
#include "search_icons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace orvat {

namespace {
const QString kHint = QStringLiteral("搜索UP主、内容、社区");
}

SearchHeaderBar::SearchHeaderBar(Kind kind, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("search-header"));
    auto *input =
        new OrvatInputField(orvatInputDecoration(kHint, {}, OrvatInputKind::Search), this);
    m_field = input->lineEdit();
    m_field->setObjectName(QStringLiteral("search-field"));
    m_field->setAccessibleName(kHint);
    // Key presses go to the focused line edit and not to this row, so Esc has to be picked up by a
    // filter on the field.
    m_field->installEventFilter(this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("search-cancel"));
    OrvatTheme::applyButtonVariant(m_cancel, OrvatButtonVariant::Text);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 8, 8);
    layout->setSpacing(4);
    layout->addWidget(input, 1);
    // The kind is tested twice because layout order is screen order: clear goes before the cancel
    // button, refresh after it.
    if (kind == Kind::results) {
        m_clear = new OrvatIconButton(OrvatGlyph::Search, QStringLiteral("清空搜索"), this);
        m_clear->setCustomIcon(searchIcon(SearchIcon::clear, OrvatColors::secondaryText));
        m_clear->setGlyphSize(20);
        m_clear->setObjectName(QStringLiteral("search-clear"));
        layout->addWidget(m_clear, 0, Qt::AlignVCenter);
        // Emptying the field emits no `submitted`; focus goes back to the field so typing can go
        // on.
        connect(m_clear, &QAbstractButton::clicked, this, [this] {
            m_field->clear();
            m_field->setFocus();
        });
    }
    layout->addWidget(m_cancel, 0, Qt::AlignVCenter);
    if (kind == Kind::results) {
        m_refresh = new OrvatIconButton(OrvatGlyph::Refresh, QStringLiteral("刷新结果"), this);
        m_refresh->setObjectName(QStringLiteral("search-refresh"));
        layout->addWidget(m_refresh, 0, Qt::AlignVCenter);
        connect(m_refresh, &QAbstractButton::clicked, this, &SearchHeaderBar::refreshRequested);
    }
    // The text is passed on exactly as typed, so receivers must handle blank or padded input.
    connect(m_field, &QLineEdit::returnPressed, this, [this] { emit submitted(m_field->text()); });
    connect(m_cancel, &QPushButton::clicked, this, &SearchHeaderBar::cancelled);
}

void SearchHeaderBar::setText(const QString &text)
{
    m_field->setText(text);
    m_field->setCursorPosition(int(text.size()));
}

bool SearchHeaderBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        emit cancelled();
        // Returning true ends the key press here, so the line edit never sees it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SearchHeaderBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), OrvatColors::surface);
    // The divider is the bottom pixel row: at a height of 56 it lies at y = 55.
    painter.fillRect(QRect(0, height() - 1, width(), 1), OrvatColors::outline);
}

} // namespace orvat
