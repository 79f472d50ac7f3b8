/*
 * Intercepts one style hint, the grid line colour, and forwards the rest.
 */
#include "platform/silvergridlinestyle.h"

int SilverGridLineStyle::styleHint(StyleHint hint, const QStyleOption *option,
                                   const QWidget *widget, QStyleHintReturn *returnData) const
{
    // Style hints are ints, so the QRgb value is cast.
    if (hint == SH_Table_GridLineColor)
        return static_cast<int>(qRgb(192, 192, 192));
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
