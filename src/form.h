// The base of every window class: a top-level widget built from a stored
// window description (see FormLoader), with a creation event that runs once
// the description has been read and before the window is first shown.
#pragma once

#include "notifyevent.h"

#include <QWidget>

class TForm : public QWidget
{
    Q_OBJECT
    // The client area's position on the screen.
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)

public:
    explicit TForm(QWidget *parent = nullptr);
    ~TForm() override;

    int Left() const { return geometry().x(); }
    void SetLeft(int left);
    int Top() const { return geometry().y(); }
    void SetTop(int top);

    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int result) { m_modalResult = result; }

    // Closes the window; closing the main window ends the application.
    void Close();

    // Reads the stored description of this window's class into it, then runs
    // the creation event. Called once, right after construction.
    void Load();

    // The window's creation event; the description binds a handler to it.
    TNotifyEvent OnCreate;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool ClickAccessKey(QChar key);

    int m_modalResult = 0;
    bool m_shown = false;
};
