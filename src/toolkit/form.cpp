#include "toolkit/form.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>

TForm::~TForm()
{
    if (m_owner)
        m_owner->formDestroyed(this);
}

void TForm::SetLeft(int left)
{
    setGeometry(QRect(QPoint(left, geometry().y()), size()));
}

void TForm::SetTop(int top)
{
    setGeometry(QRect(QPoint(geometry().x(), top), size()));
}

QMetaMethod TForm::MethodAddress(const QString &name) const
{
    // The lookup starts at the most derived class, so a class's own handler
    // hides one of the same name in a base class. Only the window classes'
    // methods are handlers, not those that Qt's classes publish.
    const QMetaObject *meta = metaObject();
    const QByteArray signature = name.toLatin1() + QByteArrayLiteral("(QObject*)");
    const int index = meta->indexOfMethod(signature.constData());
    if (index < staticMetaObject.methodCount())
        return {};
    return meta->method(index);
}

void TForm::Close()
{
    // Every window of this program is its main window: closing it ends the
    // run, without asking.
    if (m_owner && m_owner->MainForm() == this)
        m_owner->Terminate();
}

void TForm::closeEvent(QCloseEvent *event)
{
    // The platform's close request (close box, Alt+F4) takes the same way as
    // the close button; the window itself goes only when the application ends.
    event->ignore();
    Close();
}

void TForm::keyPressEvent(QKeyEvent *event)
{
    // A typed character that the focused control did not use is offered to
    // the window's buttons as an access key, with or without Alt.
    const QString text = event->text();
    const auto modifiers = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (text.size() == 1 && text.at(0).isPrint() &&
        (modifiers == Qt::NoModifier || modifiers == Qt::AltModifier) &&
        ClickAccessKey(text.at(0))) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TForm::ClickAccessKey(QChar key)
{
    // Qt turns a caption's "&x" into the shortcut Alt+X, whatever the case of x.
    const QKeySequence typed(QKeyCombination(Qt::AltModifier, Qt::Key(key.toUpper().unicode())));
    const auto buttons = findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons) {
        if (button->isVisible() && button->isEnabled() && button->window() == this &&
            QKeySequence::mnemonic(button->text()) == typed) {
            button->click();
            return true;
        }
    }
    return false;
}

void TForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // On the first showing the first control in tab order takes the focus.
    if (focusWidget())
        return;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            w->window() == this) {
            w->setFocus(Qt::TabFocusReason);
            break;
        }
    }
}
