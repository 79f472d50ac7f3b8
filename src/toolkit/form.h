// The base of every window class: a top-level widget built from a stored
// window description (see FormLoader), with a creation event that runs once
// the description has been read and before the window is first shown.
//
// A window class publishes its handlers through Qt's meta-object: each is a
// Q_INVOKABLE method taking the event's Sender, and the description binds
// events to them by their names.
#pragma once

#include "base/notifyevent.h"

#include <QMetaMethod>
#include <QString>
#include <QWidget>

class TForm;

// What a window needs of the application that owns it, under the component
// library's names (TApplication is the one owner).
class FormOwner
{
public:
    virtual TForm *MainForm() const = 0;
    // Marks the run as ended; the event loop ends after its pass.
    virtual void Terminate() = 0;
    // The window is going: the owner forgets it.
    virtual void formDestroyed(TForm *form) = 0;

protected:
    ~FormOwner() = default;
};

class TForm : public QWidget
{
    Q_OBJECT
    // The client area's position on the screen.
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)

public:
    TForm() = default;
    ~TForm() override;

    int Left() const { return geometry().x(); }
    void SetLeft(int left);
    int Top() const { return geometry().y(); }
    void SetTop(int top);

    // Closes the window; closing the application's main window ends the run.
    // The platform's close requests (close box, Alt+F4) and QWidget::close
    // come here too.
    void Close();

    // Called once by the application that creates the window, before its
    // description is read.
    void SetOwner(FormOwner &owner) { m_owner = &owner; }

    // The handler method published under name, name(QObject *Sender); an
    // invalid method when there is none.
    QMetaMethod MethodAddress(const QString &name) const;

    // The window's creation event; the description binds a handler to it.
    TNotifyEvent OnCreate;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool ClickAccessKey(QChar key);

    FormOwner *m_owner = nullptr;
    bool m_shown = false;
};
