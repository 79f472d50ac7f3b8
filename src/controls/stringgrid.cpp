#include "controls/stringgrid.h"

#include "base/exceptions.h"
#include "controls/activationrepaintfilter.h"
#include "controls/celldelegate.h"
#include "controls/cellpainting.h"
#include "controls/cornercell.h"
#include "controls/fixedheader.h"
#include "controls/gridmodel.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>

#include <limits>

namespace {

constexpr int RowPadding = 7; // added to the text height for the row height

FixedHeader *asFixed(QHeaderView *header)
{
    return static_cast<FixedHeader *>(header);
}

} // namespace

TStringGrid::UpdateScope::UpdateScope(TStringGrid &grid) : m_grid(grid)
{
    m_grid.m_model->beginUpdate();
}

TStringGrid::UpdateScope::~UpdateScope()
{
    m_grid.m_model->endUpdate();
}

TStringGrid::TStringGrid(QWidget *parent)
    : QTableView(parent), m_model(new GridModel(this)), m_corner(new CornerCell(m_model, this)),
      m_defaultRowHeight(fontMetrics().height() + RowPadding)
{
    setHorizontalHeader(new FixedHeader(Qt::Horizontal, this));
    setVerticalHeader(new FixedHeader(Qt::Vertical, this));
    setModel(m_model);
    setItemDelegate(new CellDelegate(this));
    m_corner->raise(); // over Qt's corner button, which draws no text
    installEventFilter(new ActivationRepaintFilter(this));

    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setGridStyle(Qt::NoPen); // the grid lines are ours: see paintEvent
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Tab and Shift+Tab leave the grid, as they leave every other control:
    // without tab navigation Qt moves the focus before the keys reach
    // keyPressEvent.
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    ApplySizes();
    SetScrollBars(m_scrollBars);
}

int TStringGrid::ColCount() const
{
    return m_model->gridColCount();
}

void TStringGrid::SetColCount(int count)
{
    m_model->resize(qMax(1, count), RowCount());
    ApplySizes();
}

int TStringGrid::RowCount() const
{
    return m_model->gridRowCount();
}

void TStringGrid::SetRowCount(int count)
{
    m_model->resize(ColCount(), qMax(1, count));
    ApplySizes();
}

void TStringGrid::SetDefaultColWidth(int width)
{
    m_defaultColWidth = width;
    ApplySizes();
}

void TStringGrid::SetScrollBars(TScrollStyle style)
{
    m_scrollBars = style;
    const auto policy = style == ssNone ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
}

void TStringGrid::CheckAddress(int col, int row) const
{
    if (!m_model->contains({col, row}))
        throw EGridException(
            QStringLiteral("Index Out of range Cell[Col=%1 Row=%2]").arg(col).arg(row));
}

QString TStringGrid::Cells(int col, int row) const
{
    CheckAddress(col, row);
    return m_model->cellText({col, row});
}

void TStringGrid::SetCells(int col, int row, const QString &text)
{
    CheckAddress(col, row);
    m_model->setCellText({col, row}, text);
}

void TStringGrid::ApplySizes()
{
    horizontalHeader()->setDefaultSectionSize(m_defaultColWidth);
    verticalHeader()->setDefaultSectionSize(m_defaultRowHeight);
    // The header column is as wide as every other column, the header row as
    // high as every other row.
    asFixed(verticalHeader())->setThickness(m_defaultColWidth);
    asFixed(horizontalHeader())->setThickness(m_defaultRowHeight);
    const QModelIndex first = GridCell{1, 1}.index(m_model);
    if (first.isValid() && !currentIndex().isValid())
        selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
}

void TStringGrid::updateGeometries()
{
    QTableView::updateGeometries();
    m_corner->setGeometry(CellRect({0, 0}));
}

QRect TStringGrid::CellRect(GridCell cell) const
{
    if (!m_model->contains(cell))
        return {};
    const QHeaderView *top = horizontalHeader();
    const QHeaderView *left = verticalHeader();
    if (cell.isCorner())
        return {QPoint(left->x(), top->y()), QSize(left->width(), top->height())};
    if (cell.row == 0) {
        const int section = cell.section(Qt::Horizontal);
        return {top->viewport()->mapTo(this, QPoint(top->sectionViewportPosition(section), 0)),
                QSize(top->sectionSize(section), top->height())};
    }
    if (cell.col == 0) {
        const int section = cell.section(Qt::Vertical);
        return {left->viewport()->mapTo(this, QPoint(0, left->sectionViewportPosition(section))),
                QSize(left->width(), left->sectionSize(section))};
    }
    const int column = cell.section(Qt::Horizontal);
    const int row = cell.section(Qt::Vertical);
    return {
        viewport()->mapTo(this, QPoint(columnViewportPosition(column), rowViewportPosition(row))),
        QSize(columnWidth(column), rowHeight(row))};
}

std::optional<GridCell> TStringGrid::CellAt(const QPoint &point) const
{
    for (int row = 0; row < RowCount(); ++row)
        for (int col = 0; col < ColCount(); ++col)
            if (CellRect({col, row}).contains(point))
                return GridCell{col, row};
    return std::nullopt;
}

std::optional<GridCell> TStringGrid::CurrentCell() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return std::nullopt;
    return GridCell::of(current);
}

QString TStringGrid::SelectionText() const
{
    const std::optional<GridCell> current = CurrentCell();
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (!current && selected.isEmpty())
        return {};
    QRect range; // in grid cells: x is the column, y the row
    if (selected.isEmpty())
        range = QRect(current->col, current->row, 1, 1);
    for (const QModelIndex &index : selected) {
        const GridCell cell = GridCell::of(index);
        range |= QRect(cell.col, cell.row, 1, 1);
    }
    QString text;
    for (int row = range.top(); row <= range.bottom(); ++row) {
        for (int col = range.left(); col <= range.right(); ++col) {
            if (col > range.left())
                text += QLatin1Char('\t');
            text += Cells(col, row);
        }
        text += QLatin1String("\r\n");
    }
    return text;
}

void TStringGrid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    QPainter painter(viewport());
    drawGridLines(&painter, this);
}

void TStringGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(SelectionText());
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste)) {
        event->accept(); // nothing is editable
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->ignore();
        return;
    default:
        break;
    }
    // A typed character is not ours: the window offers it to its controls as
    // an access key, instead of Qt's jump to a matching cell.
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint() &&
        !event->modifiers().testFlag(Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    QTableView::keyPressEvent(event);
}

QItemSelectionModel::SelectionFlags TStringGrid::selectionCommand(const QModelIndex &index,
                                                                  const QEvent *event) const
{
    // Qt moves Ctrl+Shift+Home and Ctrl+Shift+End to the first and last cell
    // but lets the range collapse there; with Shift they extend it, as
    // Shift+Home and Shift+End do.
    if (event && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        const auto extend = Qt::ControlModifier | Qt::ShiftModifier;
        if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End) &&
            (key->modifiers() & extend) == extend)
            return QItemSelectionModel::SelectCurrent;
    }
    return QTableView::selectionCommand(index, event);
}

void TStringGrid::mousePressEvent(QMouseEvent *event)
{
    m_rangeDrag =
        event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid();
    QTableView::mousePressEvent(event);
}

void TStringGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        m_rangeDrag = false;
}

void TStringGrid::mouseMoveEvent(QMouseEvent *event)
{
    // Qt grows a dragged range only while the pointer is over a cell; here
    // it follows the pointer to the edge cells beyond the last row and
    // column and outside the grid. Where the cells reach beyond the view,
    // the pointer's own position stands.
    const int lastColumn = m_model->columnCount() - 1;
    const int lastRow = m_model->rowCount() - 1;
    if (!m_rangeDrag || !(event->buttons() & Qt::LeftButton) || lastColumn < 0 || lastRow < 0) {
        QTableView::mouseMoveEvent(event);
        return;
    }
    const QPointF at = event->position();
    const QPointF clamped(
        qBound<qreal>(columnViewportPosition(0), at.x(),
                      columnViewportPosition(lastColumn) + columnWidth(lastColumn) - 1),
        qBound<qreal>(rowViewportPosition(0), at.y(),
                      rowViewportPosition(lastRow) + rowHeight(lastRow) - 1));
    QMouseEvent moved(event->type(), clamped, event->scenePosition() + (clamped - at),
                      event->globalPosition() + (clamped - at), event->button(), event->buttons(),
                      event->modifiers(), event->source());
    QTableView::mouseMoveEvent(&moved);
    event->setAccepted(moved.isAccepted());
    // Qt scrolls towards a pointer outside the view only once it stops on
    // the current cell; the grid scrolls as soon as the pointer leaves. Qt's
    // own scrolling steps send synthesized moves, which must not restart it.
    if (!viewport()->rect().contains(clamped.toPoint()) &&
        event->source() != Qt::MouseEventSynthesizedByQt)
        startAutoScroll();
}
