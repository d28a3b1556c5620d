#include "outside_text_probe.h"

#include "app/components/common/text/orvat_label.h"

#include <QImage>
#include <QLabel>
#include <QTextDocument>

namespace orvat::test {

namespace {
// Tags of markup() that built markup never carries unescaped.
const char *const kOutsideTags[] = {"<img", "<h1", "<table", "evil.example"};
} // namespace

OutsideTextProbe::OutsideTextProbe()
    : m_picture(m_dir.filePath(QStringLiteral("private.png")))
{
    QImage picture(200, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.save(m_picture);
    QTextDocument::setDefaultResourceProvider([this](const QUrl &url) -> QVariant {
        m_requested.append(url);
        QImage blank(1, 1, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return blank;
    });
}

OutsideTextProbe::~OutsideTextProbe()
{
    QTextDocument::setDefaultResourceProvider({});
}

QString OutsideTextProbe::markup(const QString &plain) const
{
    return plain + QStringLiteral("<img src=\"%1\"><b>粗</b><h1>官方公告</h1>"
                                  "<a href=\"https://evil.example/\">点我</a>"
                                  "<table><tr><td>表</td></tr></table>")
                       .arg(m_picture);
}

QStringList OutsideTextProbe::markupLabels(const QWidget *root) const
{
    QList<const QLabel *> labels;
    if (const auto *self = qobject_cast<const QLabel *>(root))
        labels.append(self);
    for (const QLabel *label : root->findChildren<QLabel *>())
        labels.append(label);
    QStringList found;
    for (const QLabel *label : labels) {
        if (label->textFormat() == Qt::PlainText)
            continue;
        bool leaks = !label->property(kBuiltMarkupProperty).toBool();
        for (const char *tag : kOutsideTags)
            leaks = leaks || label->text().contains(QLatin1String(tag), Qt::CaseInsensitive);
        if (leaks)
            found << QStringLiteral("%1 (%2): %3")
                         .arg(label->objectName(),
                              QString::fromLatin1(label->metaObject()->className()), label->text());
    }
    return found;
}

} // namespace orvat::test
