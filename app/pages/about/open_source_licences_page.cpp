/*
 * Shows the app's name and version above one card for each component in shippedComponents(). The
 * list gives the name, the licence and the resource path; licenceText() loads the text from that
 * path while the card is being built. The page is filled once in its constructor and has no later
 * update step, so a new component needs only an entry in the list and a resource at its path.
 */
#include "open_source_licences_page.h"

#include "app/components/common/text/orvat_text_label.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/mine/mine_section_card.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_layout.h"
#include "app/constants/orvat_text_styles.h"

#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int kContentMaxWidth = OrvatLayout::contentColumnWidth;
constexpr int kPadding = 16;

// Stacks the component's name, the licence's short name and the full text. Cards share their
// object name, so the accessible name is what tells one from another.
QWidget *componentCard(const ShippedComponent &component)
{
    auto *name = orvatTextLabel(component.name, OrvatTextStyle{15, 600, OrvatColors::text});
    auto *licence = orvatTextLabel(component.licence, OrvatTextStyles::bodySmall);
    auto *text = orvatTextLabel(licenceText(component),
                                OrvatTextStyle{12, 400, OrvatColors::secondaryText, 1.4});
    text->setObjectName(QStringLiteral("open-source-licence-text"));
    // Lets the reader select the licence text with the mouse in order to copy it.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *card = new MineSectionCard({name, licence, text});
    card->setObjectName(QStringLiteral("open-source-component"));
    card->setAccessibleName(component.name);
    return card;
}

} // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays good. The order here is the order on the page. Components may share a resource, as QCoro
// and nlohmann/json do with the MIT text.
const QList<ShippedComponent> &shippedComponents()
{
    static const QList<ShippedComponent> components{
        {QStringLiteral("Qt 6"), QStringLiteral("GNU LGPL v3"),
         QStringLiteral(":/licences/lgpl-3.0.txt")},
        {QStringLiteral("QCoro"), QStringLiteral("MIT"), QStringLiteral(":/licences/mit.txt")},
        {QStringLiteral("nlohmann/json"), QStringLiteral("MIT"),
         QStringLiteral(":/licences/mit.txt")},
        {QStringLiteral("OpenSSL 3"), QStringLiteral("Apache License 2.0"),
         QStringLiteral(":/licences/apache-2.0.txt")},
        {QStringLiteral("SQLite"), QStringLiteral("Public Domain"),
         QStringLiteral(":/licences/public-domain.txt")},
        {QStringLiteral("QtKeychain"), QStringLiteral("BSD 3-Clause"),
         QStringLiteral(":/licences/bsd-3-clause.txt")},
        {QStringLiteral("libqrencode"), QStringLiteral("GNU LGPL v2.1 or later"),
         QStringLiteral(":/licences/lgpl-2.1.txt")},
        {QStringLiteral("ZXing-C++"), QStringLiteral("Apache License 2.0"),
         QStringLiteral(":/licences/apache-2.0.txt")},
    };
    return components;
}

// Returns empty text if the resource cannot be opened, for instance after a mistyped path; no
// error is raised, and the card then shows only the name and the licence's short name.
QString licenceText(const ShippedComponent &component)
{
    QFile file(component.licenceResource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

// The version label is created in the initialiser list and only later put into the column, whose
// widget then becomes its parent.
OpenSourceLicencesPage::OpenSourceLicencesPage(const QString &appName, const QString &version,
                                               QWidget *parent)
    : QWidget(parent)
    , m_appName(appName)
    , m_version(version)
    , m_versionLabel(orvatTextLabel(version, OrvatTextStyles::bodySmall))
{
    setObjectName(QStringLiteral("open-source-licences-page"));
    auto *content = new QWidget;
    content->setMaximumWidth(kContentMaxWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding * 2);
    column->setSpacing(12);
    auto *name = orvatTextLabel(appName, OrvatTextStyles::titleLarge);
    name->setObjectName(QStringLiteral("open-source-app-name"));
    name->setAlignment(Qt::AlignHCenter);
    m_versionLabel->setObjectName(QStringLiteral("open-source-app-version"));
    m_versionLabel->setAlignment(Qt::AlignHCenter);
    column->addWidget(name);
    column->addWidget(m_versionLabel);
    column->addSpacing(4);
    // The licence texts are read here, one after the other, so the whole page is complete before
    // it is shown.
    for (const ShippedComponent &component : shippedComponents())
        column->addWidget(componentCard(component));
    column->addStretch(1);

    auto *centred = new QWidget;
    auto *row = new QHBoxLayout(centred);
    row->setContentsMargins(0, 0, 0, 0);
    // Full width up to the bound, centred beyond it.
    row->addStretch(1);
    // The content gets 1000 of 1002 parts, so on a narrow page the sides take only about one pixel
    // in 500. Once the content reaches its maximum width, the two equal stretches share what is
    // left and keep it in the middle.
    row->addWidget(content, 1000);
    row->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("open-source-licences-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes the inner widget follow the width of the viewport. Without it the widget would keep
    // its own size, and the stretches would have no spare width to centre with.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    centred->setAutoFillBackground(false);
    scroll->setWidget(centred);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MineDetailScaffold(QStringLiteral("开源许可"), scroll));
}

} // namespace orvat
