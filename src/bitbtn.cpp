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
    // A close button closes its window unless a modal window is to take
    // its modal result; the ordinary click, with its handler, does not take
    // place.
    auto *form = qobject_cast<TForm *>(window());
    if (m_kind == bkClose && form &&
        (m_modalResult == 0 || (m_modalResult == mrClose && !form->isModal()))) {
        form->Close();
        return;
    }
    TButton::Click();
}
