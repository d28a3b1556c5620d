#pragma once

#include <QHash>
#include <QObject>
#include <QVariant>
#include <QWidget>

#include <functional>

namespace orvat {

// Native widgets that plug-ins offer for embedding in the module's pages (the
// web view). A plug-in registers a factory by view type; the module asks for a
// view and gets a widget plus an id its channels are named after.
class PlatformViewRegistry : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<QWidget *(int viewId, const QVariant &arguments)>;

    explicit PlatformViewRegistry(QObject *parent = nullptr);

    void registerViewFactory(const QString &viewType, Factory factory);
    bool hasViewFactory(const QString &viewType) const;

    // Null when no plug-in offers `viewType`. The caller owns the widget.
    struct View
    {
        QWidget *widget = nullptr;
        int id = 0;
    };
    View createView(const QString &viewType, const QVariant &arguments);

private:
    QHash<QString, Factory> m_factories;
    int m_nextId = 1;
};

} // namespace orvat
