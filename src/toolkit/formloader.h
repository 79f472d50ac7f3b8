// Builds a window from its stored description: a Qt Designer form embedded in
// the resources under ":/forms", named after the window class in any case.
//
// Reading a description sets the window's settings, creates its controls
// (with our own classes for the grid and the buttons), stores each control in
// the window-class property of its name, and binds each event named in the
// description ("OnCreate", "OnClick") to the handler method that the window
// class publishes under that name, to be run by the loader's dispatcher.
#pragma once

#include <QStringList>
#include <QUiLoader>

class EventDispatcher;
class TForm;

// While true, creating a window whose class has no stored description fails
// instead of giving an empty window.
extern bool RequireDerivedFormResource;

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
    explicit FormLoader(EventDispatcher &dispatcher);

    // The resource path of the description for a window class, or an empty
    // string when there is none.
    static QString findDescription(const QString &className);

    // Reads the description of form's class into form. Throws EResNotFound
    // when there is none (and RequireDerivedFormResource is set), and
    // EReadError when it cannot be read or bound.
    void loadForm(TForm *form);
    // Loads form, then runs its creation event. An error in the creation
    // handler is reported by the dispatcher, and the window stands as the
    // handler left it.
    void build(TForm *form);

    QWidget *createWidget(const QString &className, QWidget *parent = nullptr,
                          const QString &name = QString()) override;

private:
    void bindFields(TForm *form);
    void bindEvents(TForm *form);

    EventDispatcher &m_dispatcher;
    TForm *m_form = nullptr;
    QString m_error;
};
