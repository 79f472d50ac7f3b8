// A string grid whose writes can be made to fail, as when memory runs out
// while a cell's text is stored, for the tests of what a handler's failure
// leaves behind. Windows get it from their stored description: a control of
// class TFailingGrid, once it is registered with RegisterClass.
#pragma once

#include "controls/stringgrid.h"

#include <new>
#include <stdexcept>

class TFailingGrid : public TStringGrid
{
    Q_OBJECT

public:
    using TStringGrid::TStringGrid;

    // The n-th write from now on, to any failing grid, fails: with message as
    // the error's, or as running out of memory where it is empty. 0 for none.
    static void failAtWrite(int n, const QString &message = QString())
    {
        writesLeft = n;
        failure = message;
    }

    void SetCells(int col, int row, const QString &text) override
    {
        if (writesLeft > 0 && --writesLeft == 0) {
            if (failure.isEmpty())
                throw std::bad_alloc();
            throw std::runtime_error(failure.toStdString());
        }
        TStringGrid::SetCells(col, row, text);
    }

private:
    static inline int writesLeft = 0;
    static inline QString failure;
};
