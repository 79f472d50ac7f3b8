// Builds a window from its stored description: a Qt Designer form embedded in
// the resources under ":/forms", named after the window class in any case.
//
// Reading a description sets the window's settings, creates its controls
// (of the classes registered with RegisterClass, or Qt's own), stores each
// control in the window-class property of its name, and binds each event
// named in the description ("OnCreate", "OnClick") to the handler method
// that the window class publishes under that name, to be called through the
// application's exception handling (ExceptionReporter::callHandler).
#pragma once

#include <QStringList>
#include <QUiLoader>

#include <functional>

class ExceptionReporter;
class TForm;

// While true, creating a window whose class has no stored description fails
// instead of giving an empty window.
extern bool RequireDerivedFormResource;

// Makes the control class T known to window descriptions under its class
// name, as the component library's RegisterClass does. The toolkit registers
// the component classes (TStringGrid, TButton, TBitBtn, TLabel); a program
// registers its own control classes the same way.
template <typename T> void RegisterClass();

// QUiLoader loads every Designer widget plugin (QtQuick's among them) while
// it is constructed. Our descriptions use only Qt's own widgets and ours, so
// a FormLoader hides the library paths from it until its constructor is done.
class WithoutDesignerPlugins
{
protected:
    WithoutDesignerPlugins();
    void restoreLibraryPaths();

private:
    QStringList m_libraryPaths;
};

class FormLoader : private WithoutDesignerPlugins, public QUiLoader
{
public:
    using ControlFactory = std::function<QWidget *(QWidget *parent)>;

    // exceptions: what the bound handlers are called through.
    explicit FormLoader(ExceptionReporter &exceptions);

    // The resource path of the description for a window class, or an empty
    // string when there is none.
    static QString findDescription(const QString &className);

    // Reads the description of form's class into form. Throws EResNotFound
    // when there is none (and RequireDerivedFormResource is set), and
    // EReadError when it cannot be read or bound.
    void loadForm(TForm *form);
    // Loads form, then runs its creation event. An error in the creation
    // handler is reported, and the window stands as the handler left it.
    void build(TForm *form);

    QWidget *createWidget(const QString &className, QWidget *parent = nullptr,
                          const QString &name = QString()) override;

    static void registerControlClass(const QString &className, ControlFactory factory);

private:
    void bindFields(TForm *form);
    void bindEvents(TForm *form);

    ExceptionReporter &m_exceptions;
    TForm *m_form = nullptr;
    QString m_error;
};

template <typename T> void RegisterClass()
{
    FormLoader::registerControlClass(QLatin1String(T::staticMetaObject.className()),
                                     [](QWidget *parent) -> QWidget * { return new T(parent); });
}
