// The window on a scaled screen (QT_SCALE_FACTOR, as a desktop's 125 % to
// 200 % give it): the stored pixels stay the layout, and the scale multiplies
// the whole window as one, drawn at the screen's own resolution. That every
// text still fits is tst_textfit's.
#include "programrun.h"

#include <QFile>
#include <QHeaderView>
#include <QScrollBar>

namespace {

struct Layout
{
    QList<QRect> controls;
    QList<int> rowHeights; // of the timetable and the statistics grid
};

Layout layoutOfWindow()
{
    Layout layout;
    for (QWidget *control : windowControls())
        layout.controls << control->geometry();
    for (TStringGrid *grid : {fstundenplan->tstundenplan, fstundenplan->tstatistik})
        layout.rowHeights << grid->DefaultRowHeight();
    return layout;
}

bool isGridLine(QRgb pixel)
{
    return pixel == qRgb(192, 192, 192);
}

// The runs of grid line colour along a line of pixels, as [start, end).
QList<QPair<int, int>> lineRuns(const QImage &image, QPoint from, QPoint step, int length)
{
    QList<QPair<int, int>> runs;
    int start = -1;
    for (int i = 0; i <= length; ++i) {
        const QPoint at = from + step * i;
        const bool line = i < length && isGridLine(image.pixel(at));
        if (line && start < 0)
            start = i;
        if (!line && start >= 0) {
            runs.append({start, i});
            start = -1;
        }
    }
    return runs;
}

// The close image of side pixels as the resources store it: raw RGBA bytes,
// straight alpha. A null image when there is none of that size.
QImage storedCloseImage(int side)
{
    QFile file(QStringLiteral(":/icons/close-%1.rgba").arg(side));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() != side * side * 4)
        return {};
    return QImage(reinterpret_cast<const uchar *>(bytes.constData()), side, side, side * 4,
                  QImage::Format_RGBA8888)
        .convertToFormat(QImage::Format_ARGB32);
}

// Whether pixel is the stored pixel laid over the one under it, give or
// take the rounding of the blend.
bool blends(QRgb pixel, QRgb stored, QRgb under)
{
    const int alpha = qAlpha(stored);
    const auto channel = [alpha](int s, int u) { return (s * alpha + u * (255 - alpha)) / 255.0; };
    return qAbs(qRed(pixel) - channel(qRed(stored), qRed(under))) <= 3 &&
           qAbs(qGreen(pixel) - channel(qGreen(stored), qGreen(under))) <= 3 &&
           qAbs(qBlue(pixel) - channel(qBlue(stored), qBlue(under))) <= 3;
}

// What is wrong with the close image as the button draws it at the screen's
// scale, or an empty string: somewhere on the button, pixel for pixel, the
// stored image of the screen's size must show, not one of another size
// stretched to it.
QString closeImageError(qreal factor)
{
    TBitBtn *button = fstundenplan->BitBtn1;
    const int side = qRound(16 * factor);
    const QImage stored = storedCloseImage(side);
    if (stored.isNull())
        return QStringLiteral("no stored close image of %1 pixels").arg(side);
    const QImage drawn = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // What lies under the image: the same button with a clear image.
    const QIcon image = button->icon();
    QPixmap clear(side, side);
    clear.fill(Qt::transparent);
    button->setIcon(QIcon(clear));
    const QImage under = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    button->setIcon(image);
    if (drawn.size() != under.size() || drawn == under)
        return QStringLiteral("the button shows no image");

    for (int top = 0; top + side <= drawn.height(); ++top) {
        for (int left = 0; left + side <= drawn.width(); ++left) {
            bool match = true;
            for (int y = 0; y < side && match; ++y)
                for (int x = 0; x < side && match; ++x)
                    match = blends(drawn.pixel(left + x, top + y), stored.pixel(x, y),
                                   under.pixel(left + x, top + y));
            if (match)
                return {};
        }
    }
    return QStringLiteral("the stored image of %1 pixels shows nowhere on the button").arg(side);
}

} // namespace

class TestScaling : public QObject
{
    Q_OBJECT

private slots:
    void window_data();
    void window();
    void gridLines_data();
    void gridLines();

private:
    void factors();
};

void TestScaling::factors()
{
    QTest::addColumn<qreal>("factor");
    QTest::newRow("125 %") << 1.25;
    QTest::newRow("150 %") << 1.5;
    QTest::newRow("175 %") << 1.75;
    QTest::newRow("200 %") << 2.0;
}

void TestScaling::window_data()
{
    factors();
}

void TestScaling::window()
{
    QFETCH(qreal, factor);
    Layout unscaled;
    {
        const ScaledRun run(1.0);
        QVERIFY(showMainWindow());
        unscaled = layoutOfWindow();
    }
    const ScaledRun run(factor);
    QVERIFY(showMainWindow());
    QCOMPARE(fstundenplan->devicePixelRatioF(), factor);

    // In logical pixels every control stays where the description puts it,
    // so on the screen all of them grow by the factor, the fonts (and the
    // rows, which follow the text height) with them, once.
    const Layout scaled = layoutOfWindow();
    QCOMPARE(fstundenplan->size(), QSize(446, 515));
    QCOMPARE(fstundenplan->geometry().topLeft(), QPoint(524, 226));
    const QList<QWidget *> controls = windowControls();
    for (int i = 0; i < controls.size(); ++i) {
        const QRect before = unscaled.controls.at(i);
        const QRect now = scaled.controls.at(i);
        // The title follows its text, which hinting at another scale may
        // widen or narrow by a pixel.
        const int slack = controls.at(i) == fstundenplan->lthema ? 2 : 0;
        QVERIFY2(qAbs(now.width() - before.width()) <= slack &&
                     qAbs(now.height() - before.height()) <= slack &&
                     now.topLeft() == before.topLeft(),
                 qPrintable(QStringLiteral("%1: %2,%3 %4x%5")
                                .arg(controls.at(i)->objectName())
                                .arg(now.x())
                                .arg(now.y())
                                .arg(now.width())
                                .arg(now.height())));
    }
    for (int i = 0; i < controls.size(); ++i)
        for (int j = i + 1; j < controls.size(); ++j)
            QVERIFY2(!scaled.controls.at(i).intersects(scaled.controls.at(j)),
                     qPrintable(controls.at(i)->objectName() + QLatin1Char('/') +
                                controls.at(j)->objectName()));
    QCOMPARE(scaled.rowHeights, unscaled.rowHeights);

    // Every row of both grids shows, without a scroll bar.
    for (TStringGrid *grid : {fstundenplan->tstundenplan, fstundenplan->tstatistik}) {
        QVERIFY(!grid->verticalScrollBar()->isVisible());
        QVERIFY(!grid->horizontalScrollBar()->isVisible());
        const int last = grid->model()->rowCount() - 1;
        QVERIFY(grid->rowViewportPosition(last) + grid->rowHeight(last) <=
                grid->viewport()->height());
    }
    // That every text shows whole is tst_textfit's.

    // The close image is the stored one of the screen's own size, unstretched.
    const QString closeImage = closeImageError(factor);
    QVERIFY2(closeImage.isEmpty(), qPrintable(closeImage));
    // The window is drawn at the screen's resolution.
    const QImage shown = fstundenplan->grab().toImage();
    QCOMPARE(shown.size(), QSize(qRound(446 * factor), qRound(515 * factor)));
}

void TestScaling::gridLines_data()
{
    factors();
}

void TestScaling::gridLines()
{
    QFETCH(qreal, factor);
    const ScaledRun run(factor);
    QVERIFY(showMainWindow());
    fstundenplan->bstundenplan->click();
    const QImage image = fstundenplan->grab().toImage();
    const int width = qMax(1, qRound(factor));

    for (TStringGrid *grid : {fstundenplan->tstundenplan, fstundenplan->tstatistik}) {
        const QString name = grid->objectName();
        // The grid's inside, below its edge, in the window's device pixels.
        const QRect inside = QRect(grid->mapTo(fstundenplan, QPoint(2, 2)),
                                   QSize(grid->ColCount() * grid->DefaultColWidth(),
                                         grid->RowCount() * grid->DefaultRowHeight()));
        const QRect device(QPoint(qRound(inside.left() * factor), qRound(inside.top() * factor)),
                           QPoint(qRound((inside.right() + 1) * factor) - 1,
                                  qRound((inside.bottom() + 1) * factor) - 1));
        // Across the first data row, and down the first data column, clear
        // of the texts and of the header cells' light edges: one line after
        // each cell, the header's included, all of one width.
        const int rowTop = qRound((inside.top() + grid->DefaultRowHeight() + 2) * factor);
        const int colLeft = qRound((inside.left() + grid->DefaultColWidth() + 1.5) * factor);
        const auto across =
            lineRuns(image, QPoint(device.left(), rowTop), QPoint(1, 0), device.width());
        const auto down =
            lineRuns(image, QPoint(colLeft, device.top()), QPoint(0, 1), device.height());
        QCOMPARE(across.size(), grid->ColCount());
        QCOMPARE(down.size(), grid->RowCount());
        for (const auto &run : across + down)
            QVERIFY2(run.second - run.first == width,
                     qPrintable(QStringLiteral("%1: a line %2 pixels wide at %3")
                                    .arg(name)
                                    .arg(run.second - run.first)
                                    .arg(run.first)));
        // Each line runs on from the header into the data cells without a
        // seam: the vertical line after the header column from the top to
        // the bottom of the cells, and the horizontal line below the header
        // row from the left to the right.
        const int columnLine = device.left() + across.first().first;
        for (int y = device.top(); y < device.top() + down.last().second; ++y)
            QVERIFY2(
                isGridLine(image.pixel(columnLine, y)),
                qPrintable(QStringLiteral("%1: a seam at %2,%3").arg(name).arg(columnLine).arg(y)));
        const int rowLine = device.top() + down.first().first;
        for (int x = device.left(); x < device.left() + across.last().second; ++x)
            QVERIFY2(
                isGridLine(image.pixel(x, rowLine)),
                qPrintable(QStringLiteral("%1: a seam at %2,%3").arg(name).arg(x).arg(rowLine)));
    }
}

QTEST_APPLESS_MAIN(TestScaling)
#include "tst_scaling.moc"
