/*
 * Replaces the accessibility interface of marked widgets through one factory shared by the whole
 * process. The mark functions install that factory and set a dynamic property; when Qt asks for an
 * interface, the factory reads the properties back and picks the matching class. Qt keeps the
 * interface it has created for an object, so a widget should be marked before anything asks for
 * its interface.
 */
#include "decorative_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace orvat {

namespace {

const char kDecorative[] = "orvatDecorative";
const char kPicture[] = "orvatPictureName";

class PictureAccessible final : public QAccessibleWidget
{
public:
    explicit PictureAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Graphic)
    {}

    // The child queries have to agree: zero children, no child at any index or point, so a reader
    // stops at the picture.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return widget()->property(kPicture).toString();
        return {};
    }
};

class DecorativeAccessible final : public QAccessibleWidget
{
public:
    explicit DecorativeAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::NoRole)
    {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface *decorativeFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    // Checked first, so a widget carrying both properties is left out rather than read as a
    // picture.
    if (widget && widget->property(kDecorative).toBool())
        return new DecorativeAccessible(widget);
    if (widget && widget->property(kPicture).isValid())
        return new PictureAccessible(widget);
    // Null lets Qt go on to its other factories for unmarked objects.
    return nullptr;
}

void installFactoryOnce()
{
    // installFactory() returns nothing, so the comma expression supplies the value that lets a
    // static initialiser run the call once.
    static const bool installed = (QAccessible::installFactory(decorativeFactory), true);
    Q_UNUSED(installed);
}

} // namespace

void markAsPicture(QWidget *widget, const QString &name)
{
    installFactoryOnce();
    widget->setProperty(kPicture, name);
}

void markDecorative(QWidget *widget)
{
    installFactoryOnce();
    widget->setProperty(kDecorative, true);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setFocusPolicy(Qt::NoFocus);
}

} // namespace orvat
