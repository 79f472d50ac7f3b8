// Windows draws a grid's lines light grey (clSilver); Qt's styles take a
// palette colour. This style draws as the one it wraps, but for that colour.
#pragma once

#include <QProxyStyle>

class SilverGridLineStyle : public QProxyStyle
{
public:
    explicit SilverGridLineStyle(QStyle *base) : QProxyStyle(base) {}

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override;
};
