/*
 * Stacks a caption over a selectable value; the two labels are the only store of the texts, so
 * both getters read back from them.
 */
#include "companion_record_field.h"

#include "app/components/common/text/orvat_text_label.h"
#include "app/constants/orvat_text_styles.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvat {

CompanionRecordField::CompanionRecordField(const QString &label, const QString &value,
                                           QWidget *parent)
    : QWidget(parent)
    , m_label(orvatTextLabel(label, OrvatTextStyles::bodySmall))
    , m_value(orvatTextLabel(value, OrvatTextStyles::bodyMedium))
{
    setObjectName(QStringLiteral("companion-record-field"));
    m_value->setObjectName(QStringLiteral("companion-record-field-value"));
    m_value->setWordWrap(true);
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Set after the interaction flags, because setting those resets the label's focus policy to
    // click focus. Strong focus also lets Tab reach the value, so it can be selected from the
    // keyboard.
    m_value->setFocusPolicy(Qt::StrongFocus);
    m_value->setCursor(Qt::IBeamCursor);
    // Read as one field: the value, described by its label.
    m_value->setAccessibleDescription(label);
    m_label->setBuddy(m_value);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // Adding the labels to this layout makes the widget their parent, which then deletes them.
    column->addWidget(m_label);
    column->addWidget(m_value);
}

QString CompanionRecordField::label() const
{
    return m_label->text();
}

QString CompanionRecordField::value() const
{
    return m_value->text();
}

} // namespace orvat
