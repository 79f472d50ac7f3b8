// The header row or header column of a TStringGrid, in the look of a Windows
// string grid: raised cells on the button face.
#pragma once

#include <QHeaderView>

// The header row (Qt::Horizontal) or the header column (Qt::Vertical), of
// fixed sizes, which nothing clicks or resizes.
class FixedHeader : public QHeaderView
{
public:
    FixedHeader(Qt::Orientation orientation, QWidget *parent);

    // The header row's height, or the header column's width.
    void setThickness(int thickness);

    QSize sizeHint() const override { return across(length()); }

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void paintEvent(QPaintEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    QSize across(int length) const;

    int m_thickness = 0;
};
