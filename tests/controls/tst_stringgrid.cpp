#include "base/exceptions.h"
#include "controls/stringgrid.h"
#include "failinggrid.h"
#include "testfonts.h"
#include "testmain.h"

#include <QClipboard>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

namespace {

// The window around the grid: records the keys that the grid passes on.
class Host : public QWidget
{
public:
    QList<int> passedOn;

protected:
    void keyPressEvent(QKeyEvent *event) override { passedOn << event->key(); }
};

} // namespace

class TestStringGrid : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cellsRoundTrip_data();
    void cellsRoundTrip();
    void emptyTextOnNeverWrittenCellChangesNothing();
    void emptyTextRemovesText();
    void updateScopeNotifiesOnce();
    void updateScopeEndsOnError();
    void outOfRange_data();
    void outOfRange();
    void modelShowsHeadersAndBody();
    void cornerShowsItsText();
    void sizes_data();
    void sizes();
    void resizeKeepsTexts();
    void startsAtFirstDataCell();

    void typedKeysChangeNothing_data();
    void typedKeysChangeNothing();
    void copy_data();
    void copy();
    void cutAndPasteChangeNothing();
    void headerClicksSelectNothing();
    void tabLeavesTheGrid();
    void arrowsMoveTheCurrentCell();

    void scrollBars_data();
    void scrollBars();
    void currentCellKeepsDataColourInSelection();
    void focusRectangleOnlyWithFocus();
    void gridLinesAreSilver();
    void headerLinesMeetTheGridLines();
    void headerTextLinesUpWithDataText();
    void cellTextMargins_data();
    void cellTextMargins();
    void cellTextOnOneLine_data();
    void cellTextOnOneLine();
    void focusRectangleOutline();
    void rangeDragBeyondTheCells_data();
    void rangeDragBeyondTheCells();
    void rangeDragScrollsTheGrid();
    void rangeKeys_data();
    void rangeKeys();
    void fontFit_data();
    void fontFit();

private:
    QImage viewportImage() const { return m_grid->viewport()->grab().toImage(); }
    QImage whole() const { return m_grid->grab().toImage(); }
    QImage shownAt(qreal factor) const;
    QRect selectedRange() const;
    void drag(int col, int row, const QPoint &to);
    // A data cell's own area in the viewport, without its grid lines.
    QRect cellRect(int col, int row) const { return m_grid->visualRect(index(col, row)); }
    QModelIndex index(int col, int row) const { return GridCell{col, row}.index(m_grid->model()); }
    void select(int left, int top, int right, int bottom);

    Host *m_host = nullptr;
    TStringGrid *m_grid = nullptr;
    QPushButton *m_next = nullptr;
};

void TestStringGrid::init()
{
    m_host = new Host;
    m_host->resize(460, 300);
    m_grid = new TStringGrid(m_host);
    m_grid->setGeometry(31, 55, 401, 209);
    m_grid->SetColCount(6);
    m_grid->SetRowCount(9);
    m_grid->SetDefaultColWidth(66);
    m_next = new QPushButton(QStringLiteral("next"), m_host);
    m_next->setGeometry(31, 270, 80, 25);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowActive(m_host));
    m_grid->setFocus();
}

void TestStringGrid::cleanup()
{
    delete m_host;
    m_host = nullptr;
}

void TestStringGrid::cellsRoundTrip_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");

    QTest::newRow("body cell") << 1 << 1 << QStringLiteral("A");
    QTest::newRow("last body cell") << 5 << 8 << QStringLiteral("J");
    QTest::newRow("header row") << 3 << 0 << QStringLiteral("Mit");
    QTest::newRow("header column") << 0 << 8 << QStringLiteral("8. Stunde");
    QTest::newRow("corner with umlaut") << 0 << 0 << QStringLiteral("Fächer");
    QTest::newRow("one space") << 2 << 4 << QStringLiteral(" ");
    QTest::newRow("longer than the cell") << 4 << 4 << QStringLiteral("Stundenplan für Kim");
}

void TestStringGrid::cellsRoundTrip()
{
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(QString, text);
    m_grid->SetCells(col, row, text);
    QCOMPARE(m_grid->Cells(col, row), text);
    // No other cell took the text.
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 9; ++r)
            if (c != col || r != row)
                QCOMPARE(m_grid->Cells(c, r), QString());
}

void TestStringGrid::emptyTextOnNeverWrittenCellChangesNothing()
{
    QSignalSpy data(m_grid->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy headers(m_grid->model(), &QAbstractItemModel::headerDataChanged);
    m_grid->SetCells(3, 3, QString());
    m_grid->SetCells(0, 3, QString());
    QCOMPARE(m_grid->Cells(3, 3), QString());
    QCOMPARE(data.count(), 0);
    QCOMPARE(headers.count(), 0);
}

void TestStringGrid::emptyTextRemovesText()
{
    m_grid->SetCells(3, 3, QStringLiteral("D"));
    QSignalSpy data(m_grid->model(), &QAbstractItemModel::dataChanged);
    m_grid->SetCells(3, 3, QString());
    QCOMPARE(m_grid->Cells(3, 3), QString());
    QCOMPARE(m_grid->model()->index(2, 2).data().toString(), QString());
    QCOMPARE(data.count(), 1);
}

void TestStringGrid::updateScopeNotifiesOnce()
{
    QSignalSpy data(m_grid->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy headers(m_grid->model(), &QAbstractItemModel::headerDataChanged);
    {
        const TStringGrid::UpdateScope update(*m_grid);
        for (int c = 2; c <= 4; ++c)
            for (int r = 3; r <= 7; ++r)
                m_grid->SetCells(c, r, QStringLiteral("X"));
        m_grid->SetCells(5, 0, QStringLiteral("Fre"));
        m_grid->SetCells(0, 2, QStringLiteral("2. Stunde"));
        m_grid->SetCells(0, 6, QStringLiteral("6. Stunde"));
        // Read back at once, before the view is told.
        QCOMPARE(m_grid->Cells(3, 5), QStringLiteral("X"));
        QCOMPARE(data.count(), 0);
        QCOMPARE(headers.count(), 0);
    }
    QCOMPARE(data.count(), 1);
    QCOMPARE(data.at(0).at(0).toModelIndex(), m_grid->model()->index(2, 1));
    QCOMPARE(data.at(0).at(1).toModelIndex(), m_grid->model()->index(6, 3));
    QCOMPARE(headers.count(), 2);
    for (const QList<QVariant> &change : headers) {
        if (change.at(0).value<Qt::Orientation>() == Qt::Horizontal) {
            QCOMPARE(change.at(1).toInt(), 4);
            QCOMPARE(change.at(2).toInt(), 4);
        } else {
            QCOMPARE(change.at(1).toInt(), 1);
            QCOMPARE(change.at(2).toInt(), 5);
        }
    }
}

void TestStringGrid::updateScopeEndsOnError()
{
    TFailingGrid grid(m_host);
    grid.SetColCount(6);
    grid.SetRowCount(9);
    QSignalSpy data(grid.model(), &QAbstractItemModel::dataChanged);
    TFailingGrid::failAtWrite(3, QStringLiteral("full"));
    try {
        const TStringGrid::UpdateScope update(grid);
        for (int c = 1; c <= 5; ++c)
            grid.SetCells(c, 1, QStringLiteral("Y"));
        QFAIL("the failing write went through");
    } catch (const std::runtime_error &) {
    }
    // What was written before the failure is told to the view, once.
    QCOMPARE(data.count(), 1);
    QCOMPARE(data.at(0).at(0).toModelIndex(), grid.model()->index(0, 0));
    QCOMPARE(data.at(0).at(1).toModelIndex(), grid.model()->index(0, 1));
    QCOMPARE(grid.Cells(2, 1), QStringLiteral("Y"));
    QCOMPARE(grid.Cells(3, 1), QString());
    // Later writes reach the view at once again.
    grid.SetCells(5, 5, QStringLiteral("Z"));
    QCOMPARE(data.count(), 2);
}

void TestStringGrid::outOfRange_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");

    QTest::newRow("column past the end") << 6 << 0;
    QTest::newRow("row past the end") << 0 << 9;
    QTest::newRow("negative column") << -1 << 4;
    QTest::newRow("negative row") << 2 << -1;
    QTest::newRow("both past the end") << 6 << 9;
}

void TestStringGrid::outOfRange()
{
    QFETCH(int, col);
    QFETCH(int, row);
    const QString message =
        QStringLiteral("Index Out of range Cell[Col=%1 Row=%2]").arg(col).arg(row);
    try {
        m_grid->SetCells(col, row, QStringLiteral("X"));
        QFAIL("writing outside the grid was accepted");
    } catch (const EGridException &e) {
        QCOMPARE(e.Message(), message);
    }
    try {
        m_grid->Cells(col, row);
        QFAIL("reading outside the grid was accepted");
    } catch (const EGridException &e) {
        QCOMPARE(e.Message(), message);
    }
}

void TestStringGrid::modelShowsHeadersAndBody()
{
    m_grid->SetCells(1, 0, QStringLiteral("Mon"));
    m_grid->SetCells(0, 1, QStringLiteral("1. Stunde"));
    m_grid->SetCells(5, 8, QStringLiteral("J"));
    const QAbstractItemModel *model = m_grid->model();
    QCOMPARE(model->columnCount(), 5);
    QCOMPARE(model->rowCount(), 8);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Mon"));
    QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("1. Stunde"));
    QCOMPARE(model->index(7, 4).data().toString(), QStringLiteral("J"));
    QVERIFY(!model->flags(model->index(0, 0)).testFlag(Qt::ItemIsEditable));
}

void TestStringGrid::cornerShowsItsText()
{
    const QRect corner = m_grid->CellRect({0, 0});
    QCOMPARE(corner, QRect(QPoint(2, 2), QSize(66, m_grid->DefaultRowHeight())));
    const QImage empty = whole().copy(corner);
    m_grid->SetCells(0, 0, QStringLiteral("Fächer"));
    QCOMPARE(m_grid->Cells(0, 0), QStringLiteral("Fächer"));
    QVERIFY(whole().copy(corner) != empty);
    // Clicking the corner selects nothing.
    QWidget *shown = m_grid->childAt(corner.center());
    QVERIFY(shown);
    QTest::mouseClick(shown, Qt::LeftButton, {}, shown->mapFrom(m_grid, corner.center()));
    QVERIFY(m_grid->selectionModel()->selectedIndexes().isEmpty());
}

void TestStringGrid::sizes_data()
{
    QTest::addColumn<int>("colCount");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<int>("colWidth");

    QTest::newRow("timetable") << 6 << 9 << 66;
    QTest::newRow("statistics") << 11 << 2 << 36;
    QTest::newRow("one data cell") << 2 << 2 << 64;
}

void TestStringGrid::sizes()
{
    QFETCH(int, colCount);
    QFETCH(int, rowCount);
    QFETCH(int, colWidth);
    m_grid->SetColCount(colCount);
    m_grid->SetRowCount(rowCount);
    m_grid->SetDefaultColWidth(colWidth);
    QCOMPARE(m_grid->ColCount(), colCount);
    QCOMPARE(m_grid->RowCount(), rowCount);
    QCOMPARE(m_grid->model()->columnCount(), colCount - 1);
    QCOMPARE(m_grid->model()->rowCount(), rowCount - 1);

    const int rowHeight = m_grid->fontMetrics().height() + 7;
    QCOMPARE(m_grid->DefaultRowHeight(), rowHeight);
    // The header column and row are as large as any other column and row.
    QCOMPARE(m_grid->verticalHeader()->width(), colWidth);
    QCOMPARE(m_grid->horizontalHeader()->height(), rowHeight);
    for (int c = 0; c < colCount - 1; ++c)
        QCOMPARE(m_grid->columnWidth(c), colWidth);
    for (int r = 0; r < rowCount - 1; ++r)
        QCOMPARE(m_grid->rowHeight(r), rowHeight);
    // A sunken edge of 2 pixels on every side.
    QCOMPARE(m_grid->frameWidth(), 2);
}

void TestStringGrid::resizeKeepsTexts()
{
    m_grid->SetCells(2, 2, QStringLiteral("K"));
    m_grid->SetCells(5, 2, QStringLiteral("L"));
    m_grid->SetColCount(3);
    QCOMPARE(m_grid->Cells(2, 2), QStringLiteral("K"));
    QVERIFY_THROWS_EXCEPTION(EGridException, m_grid->Cells(5, 2));
    m_grid->SetColCount(6);
    QCOMPARE(m_grid->Cells(5, 2), QString());
}

void TestStringGrid::startsAtFirstDataCell()
{
    QCOMPARE(m_grid->currentIndex(), m_grid->model()->index(0, 0));
    QVERIFY(m_grid->selectionModel()->selectedIndexes().isEmpty());
}

void TestStringGrid::typedKeysChangeNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("mustPassOn");

    // Typed characters, Enter and Esc go on to the window, which may take
    // them as access keys or for its buttons; where the others go is no
    // concern of the window's (Qt's view offers them on too).
    QTest::newRow("letter matching a cell") << int(Qt::Key_B) << QStringLiteral("b") << true;
    QTest::newRow("capital letter") << int(Qt::Key_B) << QStringLiteral("B") << true;
    QTest::newRow("digit") << int(Qt::Key_1) << QStringLiteral("1") << true;
    QTest::newRow("space") << int(Qt::Key_Space) << QStringLiteral(" ") << true;
    QTest::newRow("Enter") << int(Qt::Key_Return) << QStringLiteral("\r") << true;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << QStringLiteral("\x1b") << true;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << QString() << false;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << QString() << false;
    QTest::newRow("F2") << int(Qt::Key_F2) << QString() << false;
}

void TestStringGrid::typedKeysChangeNothing()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(bool, mustPassOn);
    m_grid->SetCells(1, 1, QStringLiteral("A"));
    m_grid->SetCells(3, 4, QStringLiteral("B"));
    const QModelIndex current = m_grid->currentIndex();

    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(m_grid, &press);

    QCOMPARE(m_grid->currentIndex(), current); // no jump to the matching "B"
    QCOMPARE(m_grid->Cells(1, 1), QStringLiteral("A"));
    QCOMPARE(m_grid->Cells(3, 4), QStringLiteral("B"));
    QVERIFY(!m_grid->viewport()->findChild<QWidget *>()); // no editor opened
    if (mustPassOn)
        QVERIFY(m_host->passedOn.contains(key));
}

void TestStringGrid::select(int left, int top, int right, int bottom)
{
    m_grid->selectionModel()->setCurrentIndex(index(left, top), QItemSelectionModel::NoUpdate);
    m_grid->selectionModel()->select(QItemSelection(index(left, top), index(right, bottom)),
                                     QItemSelectionModel::ClearAndSelect);
}

void TestStringGrid::copy_data()
{
    QTest::addColumn<QRect>("range"); // in cells; null for no selection
    QTest::addColumn<QString>("expected");

    QTest::newRow("current cell only") << QRect() << QStringLiteral("a1\r\n");
    QTest::newRow("two cells of a row") << QRect(1, 1, 2, 1) << QStringLiteral("a1\tb1\r\n");
    QTest::newRow("two by two") << QRect(2, 1, 2, 2) << QStringLiteral("b1\tc1\r\nb2\tc2\r\n");
    QTest::newRow("a column") << QRect(5, 7, 1, 2) << QStringLiteral("e7\r\ne8\r\n");
    QTest::newRow("empty cells keep their tabs") << QRect(4, 8, 2, 1) << QStringLiteral("\te8\r\n");
}

void TestStringGrid::copy()
{
    QFETCH(QRect, range);
    QFETCH(QString, expected);
    for (int c = 1; c <= 5; ++c)
        for (int r = 1; r <= 8; ++r)
            if (!(c == 4 && r == 8))
                m_grid->SetCells(c, r, QString(QChar('a' + c - 1)) + QString::number(r));
    if (!range.isNull())
        select(range.left(), range.top(), range.right(), range.bottom());
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(m_grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    QVERIFY(!m_host->passedOn.contains(Qt::Key_C)); // not offered as an access key
}

void TestStringGrid::cutAndPasteChangeNothing()
{
    m_grid->SetCells(1, 1, QStringLiteral("A"));
    QGuiApplication::clipboard()->setText(QStringLiteral("Z"));
    QTest::keyClick(m_grid, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_grid->Cells(1, 1), QStringLiteral("A"));
    QTest::keyClick(m_grid, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(m_grid->Cells(1, 1), QStringLiteral("A"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Z"));
}

void TestStringGrid::headerClicksSelectNothing()
{
    QHeaderView *top = m_grid->horizontalHeader();
    QHeaderView *left = m_grid->verticalHeader();
    QTest::mouseClick(top->viewport(), Qt::LeftButton, {}, QPoint(top->sectionPosition(1) + 5, 5));
    QVERIFY(m_grid->selectionModel()->selectedIndexes().isEmpty());
    QTest::mouseClick(left->viewport(), Qt::LeftButton, {},
                      QPoint(5, left->sectionPosition(2) + 5));
    QVERIFY(m_grid->selectionModel()->selectedIndexes().isEmpty());
    QCOMPARE(m_grid->currentIndex(), m_grid->model()->index(0, 0));
}

void TestStringGrid::tabLeavesTheGrid()
{
    QVERIFY(m_grid->hasFocus());
    QTest::keyClick(m_grid, Qt::Key_Tab);
    QVERIFY(m_next->hasFocus());
    QCOMPARE(m_grid->currentIndex(), m_grid->model()->index(0, 0));
    QTest::keyClick(m_next, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(m_grid->hasFocus());
}

void TestStringGrid::arrowsMoveTheCurrentCell()
{
    QTest::keyClick(m_grid, Qt::Key_Right);
    QTest::keyClick(m_grid, Qt::Key_Down);
    QTest::keyClick(m_grid, Qt::Key_Down);
    QCOMPARE(m_grid->currentIndex(), m_grid->model()->index(2, 1));
    QTest::keyClick(m_grid, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(m_grid->selectionModel()->selectedIndexes().size(), 2);
    QVERIFY(m_grid->hasFocus());
}

void TestStringGrid::scrollBars_data()
{
    QTest::addColumn<TStringGrid::TScrollStyle>("style");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<bool>("vertical");

    QTest::newRow("auto, all rows fit") << TStringGrid::ssAutoBoth << 9 << false;
    QTest::newRow("auto, too many rows") << TStringGrid::ssAutoBoth << 20 << true;
    QTest::newRow("none, too many rows") << TStringGrid::ssNone << 20 << false;
}

void TestStringGrid::scrollBars()
{
    QFETCH(TStringGrid::TScrollStyle, style);
    QFETCH(int, rowCount);
    QFETCH(bool, vertical);
    m_grid->SetScrollBars(style);
    m_grid->SetRowCount(rowCount);
    QCoreApplication::processEvents();
    QCOMPARE(m_grid->verticalScrollBar()->isVisible(), vertical);
    if (style == TStringGrid::ssNone)
        QVERIFY(!m_grid->horizontalScrollBar()->isVisible());
}

void TestStringGrid::currentCellKeepsDataColourInSelection()
{
    select(1, 1, 2, 1);
    const QImage body = viewportImage();
    const QColor base = m_grid->palette().color(QPalette::Base);
    const QColor highlight = m_grid->palette().color(QPalette::Highlight);
    QCOMPARE(body.pixelColor(cellRect(1, 1).center()), base);
    QCOMPARE(body.pixelColor(cellRect(2, 1).center()), highlight);
    QCOMPARE(body.pixelColor(cellRect(3, 1).center()), base);
}

void TestStringGrid::focusRectangleOnlyWithFocus()
{
    const QRect cell = cellRect(1, 1);
    const QColor red(Qt::red);
    QImage body = viewportImage();
    // Every second pixel of the outline is red.
    QCOMPARE(body.pixelColor(cell.topLeft()), red);
    QVERIFY(body.pixelColor(cell.topLeft() + QPoint(1, 0)) != red);
    QCOMPARE(body.pixelColor(cell.topLeft() + QPoint(2, 0)), red);
    QCOMPARE(body.pixelColor(cell.topLeft() + QPoint(0, 2)), red);
    QVERIFY(body.pixelColor(cellRect(2, 1).topLeft()) != red);

    m_next->setFocus();
    body = viewportImage();
    QVERIFY(body.pixelColor(cell.topLeft()) != red);
    QVERIFY(body.pixelColor(cell.topLeft() + QPoint(2, 0)) != red);
}

void TestStringGrid::gridLinesAreSilver()
{
    const QRect cell = cellRect(2, 2);
    const QImage body = viewportImage();
    // The grid line runs just right of and below each cell.
    QCOMPARE(body.pixelColor(cell.right() + 1, cell.center().y()), QColor(192, 192, 192));
    QCOMPARE(body.pixelColor(cell.center().x(), cell.bottom() + 1), QColor(192, 192, 192));
}

void TestStringGrid::headerLinesMeetTheGridLines()
{
    // In grid coordinates: the edge is 2 pixels; every column 66 pixels wide,
    // every row h high, each ending in its grid line.
    const int h = m_grid->DefaultRowHeight();
    const QImage grid = whole();
    const QRgb silver = qRgb(192, 192, 192);
    const QRgb dark = m_grid->palette().color(QPalette::Dark).rgb();
    const QRgb light = m_grid->palette().color(QPalette::Light).rgb();
    const int headerMiddle = 2 + h / 2;
    const int dataMiddle = 2 + h + h / 2;
    for (int col = 0; col < 6; ++col) {
        const int line = 2 + 66 * col + 65;
        // The vertical line runs on through the header row into the body.
        QCOMPARE(grid.pixel(line, headerMiddle), silver);
        QCOMPARE(grid.pixel(line, dataMiddle), silver);
        // The header cell is raised inside its own area.
        QCOMPARE(grid.pixel(line - 1, headerMiddle), dark);
        QCOMPARE(grid.pixel(line - 65, headerMiddle), light);
    }
    for (int row = 0; row < 9; ++row) {
        const int line = 2 + h * row + h - 1;
        QCOMPARE(grid.pixel(2 + 33, line), silver);
        QCOMPARE(grid.pixel(2 + 66 + 33, line), silver);
        QCOMPARE(grid.pixel(2 + 33, line - 1), dark);
        QCOMPARE(grid.pixel(2 + 33, line - h + 1), light);
    }
}

namespace {

// The rows and columns of dark ink inside rect.
QRect ink(const QImage &image, const QRect &rect)
{
    QRect ink;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qGray(image.pixel(x, y)) < 96)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// The pixels in which after differs from before: a text's ink, its glyphs'
// faint edges included, however dark the cell under it.
QRect changed(const QImage &before, const QImage &after)
{
    QRect changed;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (after.pixel(x, y) != before.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    return changed;
}

// A data cell and a header cell of each header, for the tests of how a
// cell's text is drawn.
const QList<QPair<const char *, QPoint>> textCells = {
    {"data cell", QPoint(3, 2)}, {"column caption", QPoint(3, 0)}, {"row caption", QPoint(0, 2)}};

QString span(const QRect &rect)
{
    return QStringLiteral("%1..%2 x %3..%4")
        .arg(rect.left())
        .arg(rect.right())
        .arg(rect.top())
        .arg(rect.bottom());
}

} // namespace

void TestStringGrid::headerTextLinesUpWithDataText()
{
    // The same text in a row caption and in a data cell of the same row, and
    // in a column caption and a data cell of the same column.
    m_grid->SetCells(0, 2, QStringLiteral("Xg"));
    m_grid->SetCells(1, 2, QStringLiteral("Xg"));
    m_grid->SetCells(3, 0, QStringLiteral("Xg"));
    m_grid->SetCells(3, 3, QStringLiteral("Xg"));
    m_grid->clearFocus();
    const int h = m_grid->DefaultRowHeight();
    const QImage grid = whole();
    auto cell = [h](int col, int row) { return QRect(2 + 66 * col, 2 + h * row, 65, h - 1); };
    const QRect caption = ink(grid, cell(0, 2));
    const QRect data = ink(grid, cell(1, 2));
    QVERIFY(!caption.isEmpty() && !data.isEmpty());
    QCOMPARE(caption.top(), data.top());
    QCOMPARE(caption.bottom(), data.bottom());
    QCOMPARE(caption.left() - cell(0, 2).left(), data.left() - cell(1, 2).left());
    const QRect column = ink(grid, cell(3, 0));
    const QRect below = ink(grid, cell(3, 3));
    QCOMPARE(column.left(), below.left());
    QCOMPARE(column.top() - cell(3, 0).top(), below.top() - cell(3, 3).top());
}

// The grid as a screen scaled by factor shows it: its grab there is this
// image at the screen's resolution (the cells come out the same to the
// pixel), without a run of the program for every scale.
QImage TestStringGrid::shownAt(qreal factor) const
{
    QImage image(m_grid->size() * factor, QImage::Format_RGB32);
    image.setDevicePixelRatio(factor);
    m_grid->render(&image);
    return image;
}

void TestStringGrid::cellTextMargins_data()
{
    QTest::addColumn<QPoint>("cell");
    QTest::addColumn<qreal>("factor");

    for (const auto &[name, cell] : textCells)
        for (qreal factor : {1.0, 1.25, 1.5, 1.75, 2.0})
            QTest::addRow("%s, %d %%", name, qRound(factor * 100)) << cell << factor;
}

void TestStringGrid::cellTextMargins()
{
    QFETCH(QPoint, cell);
    QFETCH(qreal, factor);
    const QImage empty = shownAt(factor);
    // A block first, which fills the line's height from its very left, then
    // underscores, which join into one line: longer than the cell.
    const QChar block(0x2588);
    m_grid->SetCells(cell.x(), cell.y(), QString(block) + QString(20, QLatin1Char('_')));
    const QRect ink = changed(empty, shownAt(factor));
    QVERIFY(!ink.isEmpty());

    // The cell's own area in device pixels, up to its grid lines, each as
    // wide as the scale.
    const QRect logical = m_grid->CellRect({cell.x(), cell.y()});
    const int line = qMax(1, qRound(factor));
    const QRect area(QPoint(qRound(logical.left() * factor), qRound(logical.top() * factor)),
                     QPoint(qRound((logical.right() + 1) * factor) - line - 1,
                            qRound((logical.bottom() + 1) * factor) - line - 1));
    const QRgb silver = qRgb(192, 192, 192);
    const QPoint middle = area.center();
    QVERIFY(empty.pixel(area.right(), middle.y()) != silver);
    QCOMPARE(empty.pixel(area.right() + 1, middle.y()), silver);
    QVERIFY(empty.pixel(middle.x(), area.bottom()) != silver);
    QCOMPARE(empty.pixel(middle.x(), area.bottom() + 1), silver);

    const QByteArray shape =
        QStringLiteral("ink %1 in the cell's %2").arg(span(ink), span(area)).toLatin1();
    // 3 pixels from the cell's left edge, the glyph's own bearing added;
    // where that falls between device pixels, Qt sets the glyphs on a whole
    // one.
    const qreal margin = (3 + QFontMetricsF(m_grid->font()).leftBearing(block)) * factor;
    QVERIFY2(qAbs(ink.left() - area.left() - margin) < 1, shape.constData());
    // Cut off at the cell's edge, not 3 pixels before it, and nothing beyond.
    QVERIFY2(ink.right() == area.right(), shape.constData());
    QVERIFY2(area.contains(ink), shape.constData());
    // Vertically in the middle, within a pixel: the block's ink ends a
    // rounded descent below the line, and the line's place is rounded too.
    const qreal inkMiddle = (ink.top() + ink.bottom() + 1) / 2.0;
    const qreal areaMiddle = (area.top() + area.bottom() + 1) / 2.0;
    QVERIFY2(qAbs(inkMiddle - areaMiddle) <= factor, shape.constData());
}

void TestStringGrid::cellTextOnOneLine_data()
{
    QTest::addColumn<QPoint>("cell");
    for (const auto &[name, cell] : textCells)
        QTest::newRow(name) << cell;
}

void TestStringGrid::cellTextOnOneLine()
{
    QFETCH(QPoint, cell);
    const QImage empty = whole();
    const QString block(QChar(0x2588));
    m_grid->SetCells(cell.x(), cell.y(), block);
    const QRect one = changed(empty, whole());
    m_grid->SetCells(cell.x(), cell.y(), block + QLatin1Char('\n') + block);
    const QRect two = changed(empty, whole());
    QVERIFY(!one.isEmpty());
    // A line break in the text: both blocks side by side, on the line where
    // the one stood alone.
    QCOMPARE(two.top(), one.top());
    QCOMPARE(two.bottom(), one.bottom());
    QCOMPARE(two.left(), one.left());
    QVERIFY(two.width() > 2 * one.width());
}

void TestStringGrid::focusRectangleOutline()
{
    // The cell's own area: Qt's rectangle for it leaves out the grid lines
    // on its right and bottom.
    const QRect area = cellRect(2, 3);
    select(2, 3, 2, 3);
    const QImage body = viewportImage();
    const QColor red(Qt::red);
    auto onOutline = [&](int x, int y) {
        return (x == area.left() || x == area.right() || y == area.top() || y == area.bottom()) &&
               area.contains(x, y);
    };
    for (int y = area.top() - 1; y <= area.bottom() + 1; ++y) {
        for (int x = area.left() - 1; x <= area.right() + 1; ++x) {
            // Every second pixel of the outline, counted from the top-left
            // corner, the same on all four sides; nothing else.
            const bool dot = onOutline(x, y) && (x - area.left() + y - area.top()) % 2 == 0;
            QVERIFY2((body.pixelColor(x, y) == red) == dot,
                     qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        }
    }
}

QRect TestStringGrid::selectedRange() const
{
    QRect range;
    for (const QModelIndex &index : m_grid->selectionModel()->selectedIndexes()) {
        const GridCell cell = GridCell::of(index);
        range |= QRect(cell.col, cell.row, 1, 1);
    }
    return range;
}

void TestStringGrid::drag(int col, int row, const QPoint &to)
{
    QWidget *viewport = m_grid->viewport();
    const QPoint from = cellRect(col, row).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // One move straight to the end, as a fast drag delivers it.
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

void TestStringGrid::rangeDragBeyondTheCells_data()
{
    QTest::addColumn<QPoint>("from"); // cell
    QTest::addColumn<QPoint>("to");   // where a cell would be, were the grid larger
    QTest::addColumn<QRect>("range"); // in cells

    QTest::newRow("past the last column") << QPoint(2, 3) << QPoint(8, 3) << QRect(2, 3, 4, 1);
    QTest::newRow("past the last row") << QPoint(2, 3) << QPoint(2, 11) << QRect(2, 3, 1, 6);
    QTest::newRow("out of the grid, top left")
        << QPoint(3, 4) << QPoint(-2, -3) << QRect(1, 1, 3, 4);
    QTest::newRow("out of the window, bottom right")
        << QPoint(1, 1) << QPoint(12, 20) << QRect(1, 1, 5, 8);
    QTest::newRow("within the cells") << QPoint(4, 5) << QPoint(2, 7) << QRect(2, 5, 3, 3);
}

void TestStringGrid::rangeDragBeyondTheCells()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, range);
    // The middle of cell "to", counted on from the grid's first data cell.
    const QRect first = cellRect(1, 1);
    const QPoint end = first.center() + QPoint((to.x() - 1) * m_grid->columnWidth(0),
                                               (to.y() - 1) * m_grid->rowHeight(0));
    drag(from.x(), from.y(), end);
    QCOMPARE(selectedRange(), range);
    QTest::mouseRelease(m_grid->viewport(), Qt::LeftButton, {}, end);
    QCOMPARE(selectedRange(), range);
    // The current cell is the corner the pointer went to.
    const QPoint corner(from.x() == range.left() ? range.right() : range.left(),
                        from.y() == range.top() ? range.bottom() : range.top());
    QCOMPARE(m_grid->CurrentCell(), GridCell(corner.x(), corner.y()));
}

void TestStringGrid::rangeDragScrollsTheGrid()
{
    // More rows than fit: dragging below the grid scrolls it and takes in
    // the rows that come into view, down to the last.
    m_grid->SetRowCount(30);
    QCoreApplication::processEvents();
    QVERIFY(m_grid->verticalScrollBar()->isVisible());
    const QPoint below(cellRect(2, 2).center().x(), m_grid->viewport()->height() + 30);
    drag(2, 2, below);
    QVERIFY(QTest::qWaitFor([&] { return selectedRange().bottom() == 29; }, 10000));
    QTest::mouseRelease(m_grid->viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(selectedRange(), QRect(2, 2, 1, 28));
    QCOMPARE(m_grid->verticalScrollBar()->value(), m_grid->verticalScrollBar()->maximum());
}

void TestStringGrid::rangeKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QRect>("range");
    QTest::addColumn<QPoint>("current");

    // From a range of (3,4) to (4,4) with its anchor at (3,4).
    const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    QTest::newRow("Ctrl+Shift+End")
        << int(Qt::Key_End) << (ctrl | shift) << QRect(3, 4, 3, 5) << QPoint(5, 8);
    QTest::newRow("Ctrl+Shift+Home")
        << int(Qt::Key_Home) << (ctrl | shift) << QRect(1, 1, 3, 4) << QPoint(1, 1);
    QTest::newRow("Shift+End") << int(Qt::Key_End) << shift << QRect(3, 4, 3, 1) << QPoint(5, 4);
    QTest::newRow("Ctrl+End: one cell")
        << int(Qt::Key_End) << ctrl << QRect(5, 8, 1, 1) << QPoint(5, 8);
    QTest::newRow("Ctrl+Home: one cell")
        << int(Qt::Key_Home) << ctrl << QRect(1, 1, 1, 1) << QPoint(1, 1);
}

void TestStringGrid::rangeKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QRect, range);
    QFETCH(QPoint, current);
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cellRect(3, 4).center());
    QTest::keyClick(m_grid, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(selectedRange(), QRect(3, 4, 2, 1));
    QTest::keyClick(m_grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(selectedRange(), range);
    QCOMPARE(m_grid->CurrentCell(), GridCell(current.x(), current.y()));
}

void TestStringGrid::fontFit_data()
{
    QTest::addColumn<int>("textHeight");
    QTest::addColumn<TStringGrid::TScrollStyle>("style");
    QTest::addColumn<int>("shortBy"); // pixels less than the rows need

    // The grid alone, sized by the test around its rows; where the real
    // window's grids meet these edges is tst_fontedges'.
    for (int textHeight : {12, 16, 19, 30}) {
        for (auto style : {TStringGrid::ssAutoBoth, TStringGrid::ssNone}) {
            const char *name = style == TStringGrid::ssNone ? "none" : "auto";
            QTest::addRow("%d pixels, %s, room for all rows", textHeight, name)
                << textHeight << style << 0;
            QTest::addRow("%d pixels, %s, a pixel short", textHeight, name)
                << textHeight << style << 1;
        }
    }
}

void TestStringGrid::fontFit()
{
    QFETCH(int, textHeight);
    QFETCH(TStringGrid::TScrollStyle, style);
    QFETCH(int, shortBy);

    const std::optional<QFont> font = fontWithTextHeight(textHeight);
    if (!font)
        QSKIP("no installed font has this text height");

    QWidget host;
    host.setFont(*font);
    host.resize(460, 400);
    // The row height is taken from the font when the grid is created: the
    // text and 7 pixels. Its edge takes 2 pixels on each side.
    auto *grid = new TStringGrid(&host);
    grid->SetColCount(4);
    grid->SetRowCount(5);
    grid->SetDefaultColWidth(50);
    grid->SetScrollBars(style);
    QCOMPARE(grid->DefaultRowHeight(), textHeight + 7);
    grid->setGeometry(10, 10, 4 + 4 * 50, 4 + 5 * (textHeight + 7) - shortBy);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCoreApplication::processEvents();

    const bool rowsFit = shortBy == 0;
    const bool scrollBars = !rowsFit && style == TStringGrid::ssAutoBoth;
    const int last = grid->model()->rowCount() - 1;
    const int bottom = grid->rowViewportPosition(last) + grid->rowHeight(last);
    QCOMPARE(bottom <= grid->viewport()->height(), rowsFit);
    QCOMPARE(grid->verticalScrollBar()->isVisible(), scrollBars);
    QCOMPARE(grid->horizontalScrollBar()->isVisible(), scrollBars);
    if (scrollBars) {
        // The header row and column stay in place while the body scrolls.
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
        QCOMPARE(grid->horizontalHeader()->geometry().top(), 2);
        QCOMPARE(grid->verticalHeader()->geometry().left(), 2);
        QVERIFY(grid->rowViewportPosition(0) < 0);
    }
}

STUNDENPLAN_TEST_MAIN(TestStringGrid)
#include "tst_stringgrid.moc"
