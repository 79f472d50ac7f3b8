// Every text of the window fits where it is drawn: the grids' headers and
// lessons, the buttons' captions, the title. On every scale of the screen
// from 100 % to 200 %, with the default font and with the largest font with
// which the window still shows both grids whole (text height 15). The
// stages run it again with the fonts of their systems (Windows' default GUI
// font, at 100 to 200 %, with and without Arial).
//
// Two texts stand where the window's description cannot hold them: the
// statistics grid's row captions "Fächer" and "Anzahl", in its header column
// of 36 pixels, which cuts both in every face that the tests have seen.
// Every other text that is cut is a fault, such as a caption made longer
// than its column.
#include "programrun.h"
#include "testfonts.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QStyleOptionButton>

namespace {

// A text as wide as it is drawn: its advance, or its ink where that reaches
// further.
qreal drawnWidth(const QFont &font, const QString &text)
{
    const QFontMetricsF metrics(font);
    return qMax(metrics.horizontalAdvance(text), metrics.boundingRect(text).right());
}

// What the cells of a grid need and have: a cell's text starts 3 pixels
// into the cell and is cut off where the grid line along its right edge
// begins (tests/controls checks the margin and the line).
void checkCells(TStringGrid *grid, QStringList &cut)
{
    constexpr qreal margin = 3;
    const qreal line = 1.0 / grid->devicePixelRatioF() * qMax(1, qRound(grid->devicePixelRatioF()));
    for (int row = 0; row < grid->RowCount(); ++row) {
        for (int col = 0; col < grid->ColCount(); ++col) {
            const QString text = grid->Cells(col, row);
            if (text.trimmed().isEmpty())
                continue;
            // The header row and column draw with their headers' fonts.
            const QFont font = row == 0 && col > 0   ? grid->horizontalHeader()->font()
                               : col == 0 && row > 0 ? grid->verticalHeader()->font()
                                                     : grid->font();
            const QRect cell = grid->CellRect({col, row});
            const qreal room = cell.width() - line - margin;
            const qreal width = drawnWidth(font, text);
            if (width > room || QFontMetricsF(font).height() > cell.height() - line)
                cut << QStringLiteral("%1 \"%2\" (%3 of %4 pixels)")
                           .arg(grid->objectName(), text)
                           .arg(width, 0, 'f', 1)
                           .arg(room, 0, 'f', 1);
        }
    }
}

// A button's caption, and the close button's image beside it, within the
// contents that its style leaves inside the frame.
void checkButton(QPushButton *button, QStringList &cut)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.features = QStyleOptionButton::None;
    const QRect contents =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    QString caption = button->text();
    caption.remove(QLatin1Char('&'));
    qreal width = drawnWidth(button->font(), caption);
    if (auto *bitBtn = qobject_cast<TBitBtn *>(button); bitBtn && !bitBtn->icon().isNull())
        width += bitBtn->iconSize().width() + TBitBtn::ImageSpacing;
    if (width > contents.width() || QFontMetricsF(button->font()).height() > contents.height())
        cut << QStringLiteral("%1 \"%2\" (%3 of %4 pixels)")
                   .arg(button->objectName(), caption)
                   .arg(width, 0, 'f', 1)
                   .arg(contents.width());
}

} // namespace

class TestTextFit : public QObject
{
    Q_OBJECT

private slots:
    void everyTextFits_data();
    void everyTextFits();
};

void TestTextFit::everyTextFits_data()
{
    QTest::addColumn<qreal>("factor");
    QTest::addColumn<int>("textHeight"); // of the default font; 0 for the program's own
    for (const qreal factor : {1.0, 1.25, 1.5, 1.75, 2.0}) {
        const int percent = qRound(factor * 100);
        QTest::addRow("%d %%, default font", percent) << factor << 0;
        QTest::addRow("%d %%, text height 15", percent) << factor << 15;
    }
}

void TestTextFit::everyTextFits()
{
    QFETCH(qreal, factor);
    QFETCH(int, textHeight);
    const ScaledRun run(factor);
    if (textHeight > 0) {
        const std::optional<QFont> font = fontWithTextHeight(textHeight);
        if (!font)
            QSKIP("no installed font has this text height");
        QApplication::setFont(*font);
    }
    QVERIFY(showMainWindow());
    // The lessons too, after "Stundenplan erzeugen".
    clickOn(fstundenplan->bstundenplan);

    QStringList cut;
    checkCells(fstundenplan->tstundenplan, cut);
    checkCells(fstundenplan->tstatistik, cut);
    for (QPushButton *button : {static_cast<QPushButton *>(fstundenplan->BitBtn1),
                                static_cast<QPushButton *>(fstundenplan->bstundenplan),
                                static_cast<QPushButton *>(fstundenplan->bstatistik),
                                static_cast<QPushButton *>(fstundenplan->bstundenplan_leeren),
                                static_cast<QPushButton *>(fstundenplan->bstatistik_leeren)})
        checkButton(button, cut);
    // The title sizes itself to its text; the window must hold it.
    TLabel *title = fstundenplan->lthema;
    const qreal titleWidth = drawnWidth(title->font(), title->text());
    if (titleWidth > title->width() || !fstundenplan->rect().contains(title->geometry()))
        cut << QStringLiteral("lthema \"%1\" (%2 pixels, the label %3 at %4)")
                   .arg(title->text())
                   .arg(titleWidth, 0, 'f', 1)
                   .arg(title->width())
                   .arg(title->x());

    // The two captions of the statistics grid's header column of 36 pixels.
    cut.removeIf([](const QString &entry) {
        return entry.startsWith(QStringLiteral("tstatistik \"Fächer\"")) ||
               entry.startsWith(QStringLiteral("tstatistik \"Anzahl\""));
    });
    QVERIFY2(cut.isEmpty(),
             qPrintable(QStringLiteral("cut off: ") + cut.join(QStringLiteral("; "))));
}

QTEST_APPLESS_MAIN(TestTextFit)
#include "tst_textfit.moc"
