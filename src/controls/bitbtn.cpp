#include "controls/bitbtn.h"

#include "base/resourceimage.h"

#include <QStyleOptionButton>
#include <QStylePainter>

TBitBtn::TBitBtn(QWidget *parent) : TButton(parent)
{
    setIconSize(QSize(16, 16));
}

namespace {

// The stock close image, 16 pixels square, drawn for every scale of the
// screen from 100 % to 200 % without stretching.
QIcon closeImage()
{
    QIcon image;
    for (int size : {16, 20, 24, 28, 32})
        image.addPixmap(resourceRgba(QStringLiteral(":/icons/close-%1.rgba").arg(size)));
    return image;
}

} // namespace

void TBitBtn::SetKind(TBitBtnKind kind)
{
    m_kind = kind;
    setIcon(kind == bkClose ? closeImage() : QIcon());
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
    // A close button closes its window, and the ordinary click, with its
    // handler, does not take place. The window hears of it as of any close
    // request, through its close event.
    if (m_kind == bkClose) {
        window()->close();
        return;
    }
    TButton::Click();
}

void TBitBtn::paintEvent(QPaintEvent *)
{
    // Qt's styles leave half of their 4 pixels between a button's icon and
    // its text; here the style draws the button without either, and the
    // image and the caption follow at the right distance.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    const QIcon image = option.icon;
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    if (option.state & (QStyle::State_On | QStyle::State_Sunken))
        area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
        flags |= Qt::TextHideMnemonic;
    const int captionWidth = option.fontMetrics.boundingRect(area, flags, caption).width();
    const QSize imageSize = image.isNull() ? QSize() : option.iconSize;
    const int spacing = image.isNull() || caption.isEmpty() ? 0 : ImageSpacing;
    const int left = area.left() + (area.width() - imageSize.width() - spacing - captionWidth) / 2;
    if (!image.isNull()) {
        const QRect imageRect(QPoint(left, area.top() + (area.height() - imageSize.height()) / 2),
                              imageSize);
        image.paint(&painter, imageRect, Qt::AlignCenter,
                    isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
    const QRect captionRect(left + imageSize.width() + spacing, area.top(), captionWidth,
                            area.height());
    style()->drawItemText(&painter, captionRect, flags, option.palette, isEnabled(), caption,
                          QPalette::ButtonText);
}
