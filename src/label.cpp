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

void TLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        AdjustBounds();
}

void TLabel::AdjustBounds()
{
    if (!m_autoSize)
        return;
    // The text's advance, widened where the last glyph's ink reaches past it,
    // so that no pixel of the text is cut off.
    const QFontMetrics metrics = fontMetrics();
    const int width =
        qMax(metrics.horizontalAdvance(text()), metrics.boundingRect(text()).right() + 1);
    resize(width, metrics.height());
}
