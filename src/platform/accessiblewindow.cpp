#include "platform/accessiblewindow.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

// Qt asks the factories for each class of an object, the most derived first:
// a window class with an interface of its own (a dialog, a message box) has
// it before the search reaches QWidget.
QAccessibleInterface *windowAccessibleFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (!widget->isWindow())
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

} // namespace

void installWindowAccessibility()
{
    QAccessible::installFactory(windowAccessibleFactory);
}
