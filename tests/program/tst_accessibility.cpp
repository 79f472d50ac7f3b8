// What a screen reader reads from the window's grids through Qt's
// accessibility interfaces: every text that a grid shows, the corner
// included, with its role, and nothing for cells that do not exist.
#include "programrun.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QRegularExpression>

#include <climits>

namespace {

// Searches by object name, the same strings the data rows carry. It returns null for a name that
// no grid has, and it needs the window that init() has shown.
TStringGrid *gridNamed(const QString &name)
{
    return fstundenplan->findChild<TStringGrid *>(name);
}

// Qt keeps the interface in its cache and owns it, so callers must not delete it. Asking again for
// the same grid gives the same pointer, which the comparisons of interface pointers rely on.
QAccessibleInterface *tableOf(TStringGrid *grid)
{
    return QAccessible::queryAccessibleInterface(grid);
}

// The text that the window shows in a grid cell right after start-up.
QString shownAtStart(const QString &grid, int col, int row)
{
    // The header row has an entry for the corner and five days, so col must stay within 0 to 5.
    // Below it only column 0 has text: row 3 gives "3. Stunde", while the lessons are empty until
    // a command fills them.
    if (grid == QLatin1String("tstundenplan")) {
        static const QStringList days{"", "Mon", "Die", "Mit", "Don", "Fre"};
        if (row == 0)
            return days.at(col);
        return col == 0 ? QStringLiteral("%1. Stunde").arg(row) : QString();
    }
    // Here the corner has a text of its own, so it counts as a header, unlike the timetable's.
    if (col == 0)
        return row == 0 ? QStringLiteral("Fächer") : QStringLiteral("Anzahl");
    // Column 1 is 'A', hence the - 1; column 10 is 'J'. The cells for the counts start out empty.
    return row == 0 ? QString(QChar('A' + col - 1)) : QString();
}

} // namespace

// QtTest calls init() and cleanup() around each data row, so every row reads a newly started
// window and no command clicked in one test shows in another.
class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyCellIsRead_data();
    void everyCellIsRead();
    void lessonsAreReadAfterEachCommand();
    void headersOfADataCell();
    void cellUnderAPoint();
    void noInterfaceForMissingCells_data();
    void noInterfaceForMissingCells();

private:
    std::unique_ptr<ProgramRun> m_run;
};

void TestAccessibility::init()
{
    m_run = std::make_unique<ProgramRun>();
    QVERIFY(showMainWindow());
}

void TestAccessibility::cleanup()
{
    // Ending the run here keeps two from overlapping: the assignment in init() would build the new
    // run before it destroyed the old one.
    m_run.reset();
}

void TestAccessibility::everyCellIsRead_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("role");

    // The sizes come from constants because QtTest calls this function before init(), when there
    // is no window to ask. Both counts include the header row and column.
    for (const auto &[grid, cols, rows] : {std::tuple{"tstundenplan", Days + 1, Periods + 1},
                                           std::tuple{"tstatistik", Subjects + 1, 2}}) {
        for (int row = 0; row < rows; ++row) {
            for (int col = 0; col < cols; ++col) {
                const QString text = shownAtStart(QString::fromLatin1(grid), col, row);
                // An empty corner is no header: a screen reader would name it
                // by its role.
                const bool corner = col == 0 && row == 0;
                // The order of the cases matters: the corner lies in column 0 and in row 0. The
                // empty one of the timetable is a plain cell, while the one reading "Fächer" falls
                // through to the row header.
                const QAccessible::Role role = corner && text.isEmpty() ? QAccessible::Cell
                                               : col == 0               ? QAccessible::RowHeader
                                               : row == 0               ? QAccessible::ColumnHeader
                                                                        : QAccessible::Cell;
                QTest::addRow("%s (%d,%d)", grid, col, row)
                    << QString::fromLatin1(grid) << col << row << text << int(role);
            }
        }
    }
}

void TestAccessibility::everyCellIsRead()
{
    QFETCH(QString, grid);
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(int, role);

    TStringGrid *widget = gridNamed(grid);
    QAccessibleInterface *table = tableOf(widget);
    QVERIFY(table);
    QCOMPARE(table->role(), QAccessible::Table);
    QCOMPARE(table->childCount(), widget->ColCount() * widget->RowCount());
    // Children are numbered row by row with the headers counted in: in the six columns of the
    // timetable, column 2 of row 3 is child 3 * 6 + 2 = 20.
    const int index = row * widget->ColCount() + col;
    QAccessibleInterface *cell = table->child(index);
    QVERIFY(cell);
    QVERIFY(cell->isValid());
    QCOMPARE(cell->text(QAccessible::Name), text);
    QCOMPARE(int(cell->role()), role);
    QCOMPARE(cell->parent(), table);
    QCOMPARE(table->indexOfChild(cell), index);
    // The same interface each time, so that a client's reference stays good.
    QCOMPARE(table->child(index), cell);
    // Blank cells need an area too, or a pointer could not find them.
    QVERIFY(!cell->rect().isEmpty());
    // Data cells are the table's cells; the header row and column are not.
    QAccessibleTableCellInterface *tableCell = cell->tableCellInterface();
    // This goes by position, not by role: the timetable's empty corner has the role of a cell and
    // still must not offer this interface.
    QCOMPARE(tableCell != nullptr, col > 0 && row > 0);
    if (tableCell) {
        // The table interface counts from the first data cell, so grid column 2, row 3 is column
        // 1, row 2 here. cellAt() takes the row first, the reverse of Cells().
        QCOMPARE(tableCell->columnIndex(), col - 1);
        QCOMPARE(tableCell->rowIndex(), row - 1);
        QCOMPARE(table->tableInterface()->cellAt(row - 1, col - 1), cell);
    }
}

// Generating a second time checks that cells which were read as blank are read with their new
// letters.
void TestAccessibility::lessonsAreReadAfterEachCommand()
{
    TStringGrid *grid = fstundenplan->tstundenplan;
    QAccessibleTableInterface *table = tableOf(grid)->tableInterface();
    QVERIFY(table);
    // Each lesson is read as the grid shows it: a letter, or nothing where
    // "Stundenplan löschen" has written a blank.
    for (TButton *command : {fstundenplan->bstundenplan, fstundenplan->bstundenplan_leeren,
                             fstundenplan->bstundenplan}) {
        QTest::mouseClick(command, Qt::LeftButton);
        const bool cleared = command == fstundenplan->bstundenplan_leeren;
        for (int d = 1; d <= Days; ++d) {
            for (int p = 1; p <= Periods; ++p) {
                const QString lesson = grid->Cells(d, p);
                if (cleared)
                    QCOMPARE(lesson, QStringLiteral(" "));
                else
                    QVERIFY2(QRegularExpression("^[A-J]$").match(lesson).hasMatch(),
                             qPrintable(lesson));
                // The grid holds a single space after clearing, but the name read must be empty.
                QCOMPARE(table->cellAt(p - 1, d - 1)->text(QAccessible::Name),
                         cleared ? QString() : lesson);
            }
        }
    }
}

void TestAccessibility::headersOfADataCell()
{
    QAccessibleInterface *table = tableOf(fstundenplan->tstundenplan);
    // Row 2, column 1 among the data cells is grid row 3, column 2.
    QAccessibleInterface *cell = table->tableInterface()->cellAt(2, 1); // Die, 3. Stunde
    QVERIFY(cell);
    const QList<QAccessibleInterface *> column = cell->tableCellInterface()->columnHeaderCells();
    const QList<QAccessibleInterface *> row = cell->tableCellInterface()->rowHeaderCells();
    QCOMPARE(column.size(), 1);
    QCOMPARE(row.size(), 1);
    QCOMPARE(column.first()->text(QAccessible::Name), QStringLiteral("Die"));
    QCOMPARE(row.first()->text(QAccessible::Name), QStringLiteral("3. Stunde"));
    // The header cells are the table's own children, not copies.
    QCOMPARE(column.first(), table->child(2));
    // The first child of grid row 3: three full rows of Days + 1 cells come before it.
    QCOMPARE(row.first(), table->child(3 * (Days + 1)));
    QCOMPARE(table->tableInterface()->columnDescription(1), QStringLiteral("Die"));
    QCOMPARE(table->tableInterface()->rowDescription(2), QStringLiteral("3. Stunde"));
}

void TestAccessibility::cellUnderAPoint()
{
    for (TStringGrid *grid : {fstundenplan->tstundenplan, fstundenplan->tstatistik}) {
        QAccessibleInterface *table = tableOf(grid);
        for (int index = 0; index < table->childCount(); ++index) {
            QAccessibleInterface *cell = table->child(index);
            // The rectangle and childAt() both use screen coordinates, so the centre needs no
            // mapping.
            const QPoint centre = cell->rect().center();
            QCOMPARE(table->childAt(centre.x(), centre.y()), cell);
        }
        const QRect outside = table->rect();
        QCOMPARE(table->childAt(outside.right() + 10, outside.bottom() + 10), nullptr);
    }
}

// The index counts all children, headers included, while row and column count data cells only.
// That is why the first missing row is Periods, not Periods + 1.
void TestAccessibility::noInterfaceForMissingCells_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");

    const int timetableCells = (Days + 1) * (Periods + 1);
    const int statisticsCells = (Subjects + 1) * 2;
    QTest::newRow("timetable, -1") << "tstundenplan" << -1 << -1 << -1;
    QTest::newRow("timetable, just past the end")
        << "tstundenplan" << timetableCells << Periods << Days;
    // This index is a multiple of the column count, so its remainder is column 0. A check of the
    // column alone would take it for a row header.
    QTest::newRow("timetable, a row header's place far out")
        << "tstundenplan" << timetableCells * 1000 << Periods * 1000 << Days * 1000;
    // Adding 1 to skip the header would overflow here, so the range has to be checked first.
    QTest::newRow("timetable, INT_MAX") << "tstundenplan" << INT_MAX << INT_MAX << INT_MAX;
    QTest::newRow("timetable, INT_MIN") << "tstundenplan" << INT_MIN << INT_MIN << INT_MIN;
    QTest::newRow("statistics, -1") << "tstatistik" << -1 << -1 << -1;
    QTest::newRow("statistics, just past the end")
        << "tstatistik" << statisticsCells << 1 << Subjects;
    QTest::newRow("statistics, a column header's place far out")
        << "tstatistik" << statisticsCells + 1 << 1000 << 1000;
}

void TestAccessibility::noInterfaceForMissingCells()
{
    QFETCH(QString, grid);
    QFETCH(int, index);
    QFETCH(int, row);
    QFETCH(int, column);

    QAccessibleInterface *table = tableOf(gridNamed(grid));
    QCOMPARE(table->child(index), nullptr);
    QAccessibleTableInterface *cells = table->tableInterface();
    // Row -1 and column -1 would become the corner, 0 and 0, if they were shifted past the headers
    // unchecked.
    QCOMPARE(cells->cellAt(row, column), nullptr);
    QCOMPARE(cells->columnDescription(column), QString());
    QCOMPARE(cells->rowDescription(row), QString());
    QVERIFY(!cells->isColumnSelected(column));
    QVERIFY(!cells->isRowSelected(row));
    QVERIFY(!cells->selectColumn(column));
    QVERIFY(!cells->selectRow(row));
}

// This main creates no application object, so widgets can be used only once init() has set up the
// run.
QTEST_APPLESS_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
