#include "label.h"

#include <QEvent>

TLabel::TLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void TLabel::SetText(const QString &text)
{
    setText(text);
    AdjustBounds();
}

void TLabel::SetAutoSize(bool on)
{
    m_autoSize = on;
    AdjustBounds();
}

void TLabel::SetFontHeight(int height)
{
    QFont font = this->font();
    font.setPixelSize(qAbs(height));
    setFont(font);
}

bool TLabel::event(QEvent *event)
{
    const bool handled = QLabel::event(event);
    if (event->type() == QEvent::Polish)
        AdjustBounds();
    return handled;
}

void TLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        AdjustBounds();
}

void TLabel::AdjustBounds()
{
    // While a window's description is read, text and font arrive one after
    // the other; the label measures once, when it is first polished for
    // showing, and again for every later change.
    if (!m_autoSize || !testAttribute(Qt::WA_WState_Polished))
        return;
    // The text's advance, widened where the last glyph's ink reaches past it,
    // so that no pixel of the text is cut off.
    const QFontMetrics metrics = fontMetrics();
    const int width =
        qMax(metrics.horizontalAdvance(text()), metrics.boundingRect(text()).right() + 1);
    resize(width, metrics.height());
}
