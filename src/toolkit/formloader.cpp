/*
 * Turns a Designer description into a working window in three passes. QUiLoader first parses the
 * file and calls back into createWidget, which hands over the existing window for the top level
 * and makes the controls below it. Then bindFields stores the controls in the window's fields, and
 * bindEvents ties event names to handler methods. Both binding passes search the widget tree, so
 * they need the parse to be complete. m_form is set for the parse and tells createWidget which
 * window is being built; m_error carries its refusal back to loadForm, which throws.
 */
#include "toolkit/formloader.h"

#include "base/exceptions.h"
#include "controls/bitbtn.h"
#include "controls/label.h"
#include "controls/stringgrid.h"
#include "toolkit/exceptionreporter.h"
#include "toolkit/form.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMetaProperty>

// While this is false, loadForm returns quietly for a class without a description, and build still
// goes on to OnCreate.
bool RequireDerivedFormResource = false;

namespace {

const QString FormsDirectory = QStringLiteral(":/forms");

// Event properties are stored as dynamic properties, so that Designer keeps
// them; their value is the name of the handler slot.
const char *const EventNames[] = {"OnCreate", "OnClick"};

template <typename T> QWidget *newControl(QWidget *parent)
{
    return new T(parent);
}

template <typename T> std::pair<QString, FormLoader::ControlFactory> component()
{
    return {QLatin1String(T::staticMetaObject.className()), newControl<T>};
}

// The control classes that descriptions name, by class name: the component
// classes, and those registered with RegisterClass.
QHash<QString, FormLoader::ControlFactory> &controlClasses()
{
    // Built on first use, so that a class registered while another file's globals are being
    // initialised finds the table ready.
    static QHash<QString, FormLoader::ControlFactory> classes{
        component<TStringGrid>(), component<TButton>(), component<TBitBtn>(), component<TLabel>()};
    return classes;
}

// Null means that this object's class does not have the event, such as OnCreate on a button;
// bindEvents turns that into an error.
TNotifyEvent *eventOf(QObject *object, const QByteArray &name)
{
    if (name == "OnCreate")
        if (auto *form = qobject_cast<TForm *>(object))
            return &form->OnCreate;
    if (name == "OnClick")
        if (auto *button = qobject_cast<TButton *>(object))
            return &button->OnClick;
    return nullptr;
}

} // namespace

WithoutDesignerPlugins::WithoutDesignerPlugins() : m_libraryPaths(QCoreApplication::libraryPaths())
{
    // The library paths belong to the whole process. FormLoader names this class as its first
    // base, so they are emptied before QUiLoader's constructor looks for plugins.
    QCoreApplication::setLibraryPaths({});
}

void WithoutDesignerPlugins::restoreLibraryPaths()
{
    QCoreApplication::setLibraryPaths(m_libraryPaths);
}

FormLoader::FormLoader(ExceptionReporter &exceptions) : m_exceptions(exceptions)
{
    // Both base constructors have finished here, so other users of the library paths get them
    // back.
    restoreLibraryPaths();
}

void FormLoader::registerControlClass(const QString &className, ControlFactory factory)
{
    // A name that is already in the table gets the new factory in place of the old one.
    controlClasses().insert(className, std::move(factory));
}

QString FormLoader::findDescription(const QString &className)
{
    const QStringList entries = QDir(FormsDirectory).entryList(QDir::Files);
    for (const QString &entry : entries) {
        // Only the last suffix is dropped and case is ignored, so "tmainform.ui" serves a class
        // TMainForm. The first match wins.
        if (QFileInfo(entry).completeBaseName().compare(className, Qt::CaseInsensitive) == 0)
            return FormsDirectory + QLatin1Char('/') + entry;
    }
    return {};
}

void FormLoader::loadForm(TForm *form)
{
    const QString className = QString::fromLatin1(form->metaObject()->className());
    const QString path = findDescription(className);
    if (path.isEmpty()) {
        // The component library's own words, which the user sees in the
        // error dialog. Its CreateNew is the way to a window without a
        // description; here that is RequireDerivedFormResource false.
        if (RequireDerivedFormResource)
            throw EResNotFound(
                QStringLiteral("Form resource %1 not found. For resourceless forms CreateNew "
                               "constructor must be used. See the global variable "
                               "RequireDerivedFormResource.")
                    .arg(className));
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EReadError(QStringLiteral("Cannot read the form resource %1").arg(className));

    m_form = form;
    m_error.clear();
    QWidget *loaded = load(&file);
    m_form = nullptr;
    // The loader returns what createWidget gave it for the top level, so anything but form itself
    // is a failure. createWidget's own reason goes before the loader's general one.
    if (loaded != form) {
        if (m_error.isEmpty())
            m_error = errorString();
        throw EReadError(
            QStringLiteral("Form resource %1 cannot be read: %2").arg(className, m_error));
    }
    // Fields and events are bound before build runs OnCreate, so the creation handler can already
    // use the window's controls.
    bindFields(form);
    bindEvents(form);
}

void FormLoader::build(TForm *form)
{
    loadForm(form);
    if (form->OnCreate)
        form->OnCreate(form);
}

QWidget *FormLoader::createWidget(const QString &className, QWidget *parent, const QString &name)
{
    if (!parent && m_form) {
        // The description's top level is the window that is being built. No
        // exception may leave this function: Qt's loader is calling it.
        if (!m_form->inherits(className.toLatin1().constData())) {
            // Kept for loadForm, which throws it once the loader has returned.
            m_error = QStringLiteral("the description is of %1").arg(className);
            return nullptr;
        }
        m_form->setObjectName(name);
        return m_form;
    }
    // The table is asked before Qt's loader, so a registered class takes precedence over a Qt
    // class of the same name.
    const auto registered = controlClasses().constFind(className);
    if (registered == controlClasses().constEnd())
        return QUiLoader::createWidget(className, parent, name);
    QWidget *widget = registered.value()(parent);
    widget->setObjectName(name);
    return widget;
}

void FormLoader::bindFields(TForm *form)
{
    // Each control goes into the window-class field of its name, if the class
    // (or a window class it derives from) has one; its type must fit the field.
    const QMetaObject *meta = form->metaObject();
    const auto controls = form->findChildren<QWidget *>();
    for (QWidget *control : controls) {
        const QByteArray name = control->objectName().toLatin1();
        const int index = name.isEmpty() ? -1 : meta->indexOfProperty(name.constData());
        // Property indexes count the base classes first, so an index below TForm's count belongs
        // to TForm or to Qt, not to a window class. A control named "Left" is therefore skipped,
        // and so is one without a match, whose index is -1.
        if (index < TForm::staticMetaObject.propertyCount())
            continue;
        const QMetaProperty field = meta->property(index);
        // Null when the property's type is not a pointer to a QObject class, an int for example;
        // such a field fits no control.
        const QMetaObject *fieldClass = field.metaType().metaObject();
        if (!fieldClass || !control->metaObject()->inherits(fieldClass))
            throw EReadError(QStringLiteral("Field %1.%2 does not fit a %3")
                                 .arg(QLatin1String(meta->className()), QLatin1String(name),
                                      QLatin1String(control->metaObject()->className())));
        // QVariant copies its value from the address it is given. The value is the pointer itself,
        // so it needs the address of a pointer, not the control's.
        QObject *object = control;
        field.write(form, QVariant(field.metaType(), &object));
    }
}

void FormLoader::bindEvents(TForm *form)
{
    // The window comes first because OnCreate is an event of the window itself, which findChildren
    // does not return.
    QList<QObject *> objects{form};
    for (QWidget *control : form->findChildren<QWidget *>())
        objects << control;
    for (QObject *object : objects) {
        for (const char *eventName : EventNames) {
            const QVariant handler = object->property(eventName);
            // An event that the description does not mention has no such property and stays
            // unbound.
            if (!handler.isValid())
                continue;
            TNotifyEvent *event = eventOf(object, eventName);
            if (!event)
                throw EReadError(QStringLiteral("%1 has no event %2")
                                     .arg(object->objectName(), QLatin1String(eventName)));
            const QMetaMethod method = form->MethodAddress(handler.toString());
            if (!method.isValid())
                throw EReadError(
                    QStringLiteral("Method %1 not found in %2")
                        .arg(handler.toString(), QLatin1String(form->metaObject()->className())));
            *event = [&exceptions = m_exceptions, form, method](QObject *Sender) {
                // The capture refers to the reporter, not to this loader. The loader may go once
                // the window is built, but the reporter must outlive the window's events.
                exceptions.callHandler(form, method, Sender);
            };
        }
    }
}
