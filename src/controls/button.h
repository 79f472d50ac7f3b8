// A push button that behaves as a Windows button does outside a dialog: Enter
// clicks it, the arrow keys move the focus along the tab order, and its click
// reaches the window through Click, which subclasses may take over. The arrow
// keys need nothing of ours: QAbstractButton already moves the focus back for
// Up and Left and on for Down and Right.
#pragma once

#include "base/notifyevent.h"

#include <QPushButton>

class TButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TButton(QWidget *parent = nullptr);

    // The button's click event; the window's description binds a handler to it.
    TNotifyEvent OnClick;

protected:
    // What a click does, however the button is clicked: by default it runs
    // the handler bound to OnClick.
    virtual void Click();

    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
