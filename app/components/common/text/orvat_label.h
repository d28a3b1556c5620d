#pragma once

#include <QLabel>

namespace orvat {

// The app's label: it shows its text as plain text, never as markup, whatever
// the text holds. A nickname, an intro or a reason written as
// "<img src=\"/dev/zero\">", "<h1>" or "<a href=…>" shows as typed, so what
// the service or another user wrote can neither read files nor pose as the
// app's own interface. Every label of the app is an OrvatLabel (or a class
// made from one); a check over the sources keeps it so.
//
//   auto *name = new OrvatLabel(creator.displayName, this);
//
// Rich text only for markup the app builds itself, every outside part
// escaped with QString::toHtmlEscaped():
//
//   useBuiltMarkup(line);
//   line->setText(QStringLiteral("<b>%1</b> 加入了群聊").arg(name.toHtmlEscaped()));
class OrvatLabel : public QLabel
{
    Q_OBJECT
public:
    explicit OrvatLabel(QWidget *parent = nullptr);
    explicit OrvatLabel(const QString &text, QWidget *parent = nullptr);
};

// The dynamic property that marks a label as showing markup the app built.
inline constexpr char kBuiltMarkupProperty[] = "orvatBuiltMarkup";

// Lets `label` show rich text, for markup the app built from escaped parts;
// never for a text from outside as it came.
void useBuiltMarkup(QLabel *label);

} // namespace orvat
