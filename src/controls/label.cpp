#include "controls/label.h"

#include <QEvent>

TLabel::TLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void TLabel::setText(const QString &text)
{
    QLabel::setText(text);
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
    if (event->type() == QEvent::Polish) {
        m_polished = true;
        AdjustBounds();
    }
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
    if (!m_polished)
        return;
    // The text's advance, widened where the last glyph's ink reaches past it,
    // so that no pixel of the text is cut off.
    const QFontMetrics metrics = fontMetrics();
    const int width =
        qMax(metrics.horizontalAdvance(text()), metrics.boundingRect(text()).right() + 1);
    resize(width, metrics.height());
}
