#pragma once

#include <QWidget>

class GridModel;

// The corner cell, where the header row and the header column meet. It
// takes the place of Qt's corner button, which draws no text.
class CornerCell : public QWidget
{
public:
    CornerCell(const GridModel *model, QWidget *grid);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const GridModel *m_model;
};
