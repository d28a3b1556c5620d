#include "root_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvat {

RootPage::RootPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("root_page"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xFA, 0xF9, 0xF6));
    setPalette(p);

    auto title = new QLabel(QStringLiteral("Sorvane"), this);
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    f.setPointSize(28);
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    title->setStyleSheet(QStringLiteral("color: #1E5E44;"));

    auto layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(title);
    layout->addStretch();
}

} // namespace orvat
