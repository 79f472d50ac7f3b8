#include "bitbtn.h"

#include "form.h"
#include "resourceimage.h"

TBitBtn::TBitBtn(QWidget *parent) : TButton(parent)
{
    setIconSize(QSize(16, 16));
}

void TBitBtn::SetKind(TBitBtnKind kind)
{
    m_kind = kind;
    setIcon(kind == bkClose ? QIcon(ResourcePng(QStringLiteral(":/icons/close-16.png"))) : QIcon());
    ApplyDefaultCaption();
}

void TBitBtn::SetDefaultCaption(bool on)
{
    m_defaultCaption = on;
    ApplyDefaultCaption();
}

void TBitBtn::ApplyDefaultCaption()
{
    if (m_defaultCaption && m_kind == bkClose)
        setText(QStringLiteral("&Close"));
}

void TBitBtn::Click()
{
    QWidget *window = this->window();
    const bool modal = window && window->isModal();
    if (m_kind == bkClose && (m_modalResult == mrNone || (m_modalResult == mrClose && !modal))) {
        if (auto *form = qobject_cast<TForm *>(window))
            form->Close();
        else if (window)
            window->close();
        return;
    }
    if (auto *form = qobject_cast<TForm *>(window))
        form->SetModalResult(m_modalResult);
    TButton::Click();
}
