/*
 * Builds the row from a search field that takes all the spare width and a clear button centred
 * vertically after it. Showing the button and acting on its clicks is left to whoever holds the
 * row, through its two accessors.
 */
#include "orvat_search_row.h"

#include "app/constants/orvat_theme.h"
#include "orvat_input_field.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace orvat {

OrvatSearchRow::OrvatSearchRow(const QString &hint, const QString &name, QMargins margins,
                               QWidget *parent)
    : QWidget(parent)
{
    auto *field = new OrvatInputField(orvatInputDecoration(hint, {}, OrvatInputKind::Search), this);
    // No editor was passed in, so the field made its own QLineEdit and lineEdit() is not null
    // here.
    m_edit = field->lineEdit();
    m_edit->setObjectName(name);
    m_edit->setAccessibleName(hint);
    m_clear = new QPushButton(QStringLiteral("清除"), this);
    m_clear->setObjectName(name + QStringLiteral("_clear"));
    m_clear->setToolTip(QStringLiteral("清除搜索"));
    m_clear->setAccessibleName(QStringLiteral("清除搜索"));
    OrvatTheme::applyButtonVariant(m_clear, OrvatButtonVariant::Text);
    m_clear->hide();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(margins);
    layout->setSpacing(8);
    layout->addWidget(field, 1);
    layout->addWidget(m_clear, 0, Qt::AlignVCenter);
}

} // namespace orvat
