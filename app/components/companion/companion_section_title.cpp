/*
 * Lays out a wrapping title with an optional widget at the end of its row.
 */
#include "companion_section_title.h"

#include "app/components/common/text/orvat_text_label.h"
#include "app/constants/orvat_text_styles.h"

#include <QHBoxLayout>
#include <QLabel>

namespace orvat {

CompanionSectionTitle::CompanionSectionTitle(const QString &title, QWidget *trailing,
                                             QWidget *parent)
    : QWidget(parent)
    , m_label(orvatTextLabel(title, OrvatTextStyles::titleMedium))
    , m_trailing(trailing)
{
    setObjectName(QStringLiteral("companion-section-title"));
    m_label->setWordWrap(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The stretch gives the title all the spare width, so it wraps before the trailing widget,
    // which keeps its own width and stays vertically centred.
    row->addWidget(m_label, 1);
    if (m_trailing)
        row->addWidget(m_trailing, 0, Qt::AlignVCenter);
}

QString CompanionSectionTitle::title() const
{
    return m_label->text();
}

} // namespace orvat
