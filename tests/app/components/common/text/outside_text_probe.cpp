/*
 * Builds text full of markup around a picture file of its own and detects whether a widget tree
 * treated it as markup. There are two independent signs: markupLabels() inspects the labels'
 * format, property and text, while pictureOpenings() drains the inotify events raised when the
 * file is opened. Events queue up until they are read, so a page has to be painted before
 * pictureOpenings() is asked.
 */
#include "outside_text_probe.h"

#include "app/components/common/text/orvat_label.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <sys/inotify.h>
#include <unistd.h>

namespace orvat::test {

namespace {
// Tags of markup() that built markup never carries unescaped.
const char *const kOutsideTags[] = {"<img", "<h1", "<table", "<a href"};
} // namespace

OutsideTextProbe::OutsideTextProbe()
    : m_picture(m_dir.filePath(QStringLiteral("private.png")))
{
    QImage picture(200, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.save(m_picture);
    // The watch comes after save(), so writing the file isn't counted as an opening. Non-blocking
    // mode lets the read loop end once the queue is empty.
    m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watch >= 0)
        ::inotify_add_watch(m_watch, QFile::encodeName(m_picture).constData(), IN_OPEN);
}

OutsideTextProbe::~OutsideTextProbe()
{
    if (m_watch >= 0)
        ::close(m_watch);
}

int OutsideTextProbe::pictureOpenings()
{
    if (m_watch < 0)
        return -1; // no watch: a test cannot pass on it
    int openings = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(m_watch, buffer, sizeof buffer);
        if (got <= 0)
            return openings;
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            openings += (event->mask & IN_OPEN) ? 1 : 0;
            // Events vary in size: a header plus `len` bytes of name.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

QString OutsideTextProbe::markup(const QString &plain) const
{
    // arg() binds to the literal before the + does, so a %1 inside `plain` stays as typed.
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
        // A label left at AutoText counts even when its present text holds no tag.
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
