#include "stringgrid.h"

#include "exceptions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <limits>

namespace {

constexpr int TextMargin = 3; // space left and right of a cell's text
constexpr int RowPadding = 7; // added to the text height for the row height

QColor GridLineColor(const QWidget *grid)
{
    return QColor::fromRgb(
        static_cast<QRgb>(grid->style()->styleHint(QStyle::SH_Table_GridLineColor, nullptr, grid)));
}

// A cell's own area: every cell gives its last column and row to the grid
// lines.
QRect CellArea(const QRect &cell)
{
    return cell.adjusted(0, 0, -1, -1);
}

void DrawCellText(QPainter *painter, const QRect &area, const QString &text)
{
    painter->save();
    painter->setClipRect(area);
    painter->drawText(area.adjusted(TextMargin, 0, -TextMargin, 0),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
}

// Header cells look raised inside their own area, on the button-face colour:
// a light line along its top and left edges, a dark one along its right and
// bottom edges. The grid lines run along the cell's right and bottom edges,
// as between the data cells.
void DrawFixedCell(QPainter *painter, const QRect &cell, const QPalette &palette,
                   const QColor &gridLine, const QString &text)
{
    const QRect area = CellArea(cell);
    painter->save();
    painter->fillRect(area, palette.color(QPalette::Button));
    painter->setPen(palette.color(QPalette::Light));
    painter->drawLine(area.topLeft(), area.topRight());
    painter->drawLine(area.topLeft(), area.bottomLeft());
    painter->setPen(palette.color(QPalette::Dark));
    painter->drawLine(area.topRight(), area.bottomRight());
    painter->drawLine(area.bottomLeft(), area.bottomRight());
    painter->setPen(gridLine);
    painter->drawLine(cell.topRight(), cell.bottomRight());
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    painter->setPen(palette.color(QPalette::ButtonText));
    DrawCellText(painter, area, text);
    painter->restore();
}

class FixedHeader : public QHeaderView
{
public:
    FixedHeader(Qt::Orientation orientation, QWidget *parent) : QHeaderView(orientation, parent)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
        setSectionResizeMode(QHeaderView::Fixed);
        setMinimumSectionSize(0);
    }

    // The header row's height, or the header column's width.
    void SetThickness(int thickness)
    {
        m_thickness = thickness;
        if (orientation() == Qt::Horizontal)
            setFixedHeight(thickness);
        else
            setFixedWidth(thickness);
    }

    // Every size is fixed, so Qt need not measure the texts (in a bold font)
    // to find them.
    QSize sizeHint() const override { return Across(length()); }

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        return Across(sectionSize(logicalIndex));
    }

    void paintEvent(QPaintEvent *event) override
    {
        QHeaderView::paintEvent(event);
        // Beyond the last cell the grid shows its window colour, as the body
        // does, where Qt's styles draw an empty header.
        const int end = length() - offset();
        QRect rest = viewport()->rect();
        if (orientation() == Qt::Horizontal)
            rest.setLeft(end);
        else
            rest.setTop(end);
        if (rest.isValid()) {
            QPainter painter(viewport());
            painter.fillRect(rest, palette().color(QPalette::Base));
        }
    }

    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        DrawFixedCell(painter, rect, palette(), GridLineColor(this),
                      model()->headerData(logicalIndex, orientation()).toString());
    }

private:
    QSize Across(int length) const
    {
        return orientation() == Qt::Horizontal ? QSize(length, m_thickness)
                                               : QSize(m_thickness, length);
    }

    int m_thickness = 0;
};

class CellDelegate : public QStyledItemDelegate
{
public:
    explicit CellDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), m_view(view) {}

    // option.rect is the cell's own area: Qt leaves out the grid lines.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const bool current = index == m_view->currentIndex();
        // The current cell keeps the data colour inside a selected range.
        const bool highlighted = option.state.testFlag(QStyle::State_Selected) && !current;
        const QPalette &palette = option.palette;
        painter->save();
        painter->fillRect(option.rect,
                          palette.color(highlighted ? QPalette::Highlight : QPalette::Base));
        painter->setPen(palette.color(highlighted ? QPalette::HighlightedText : QPalette::Text));
        DrawCellText(painter, option.rect, index.data().toString());
        if (current && m_view->hasFocus())
            DrawFocusRect(painter, option.rect);
        painter->restore();
    }

private:
    // A red outline around the cell's area of which every second pixel is
    // set, counted from its top-left corner, as a dotted focus rectangle is.
    static void DrawFocusRect(QPainter *painter, const QRect &area)
    {
        QVector<QPoint> dots;
        auto dot = [&](int x, int y) {
            if ((x - area.left() + y - area.top()) % 2 == 0)
                dots << QPoint(x, y);
        };
        for (int x = area.left(); x <= area.right(); ++x) {
            dot(x, area.top());
            if (area.bottom() != area.top())
                dot(x, area.bottom());
        }
        for (int y = area.top() + 1; y < area.bottom(); ++y) {
            dot(area.left(), y);
            if (area.right() != area.left())
                dot(area.right(), y);
        }
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(Qt::red, 0));
        painter->drawPoints(dots.constData(), static_cast<int>(dots.size()));
    }

    QAbstractItemView *m_view;
};

} // namespace

// The grid's texts. Data cell (col, row) of the grid is model index
// (row - 1, col - 1); the header texts of row 0 and column 0 are the model's
// header data, and the corner's text is kept beside them.
class GridModel : public QAbstractTableModel
{
public:
    explicit GridModel(QObject *parent) : QAbstractTableModel(parent)
    {
        m_cells.resize(m_colCount * m_rowCount);
    }

    int ColCount() const { return m_colCount; }
    int RowCount() const { return m_rowCount; }

    const QString &Cell(int col, int row) const { return m_cells.at(row * m_colCount + col); }

    // Stores text; false when nothing changed (the empty text on an empty cell).
    bool SetCell(int col, int row, const QString &text)
    {
        QString &cell = m_cells[row * m_colCount + col];
        if (cell.isEmpty() && text.isEmpty())
            return false;
        cell = text;
        if (m_updating > 0)
            m_changed.Add(col, row);
        else
            Notify(Changes::Of(col, row));
        return true;
    }

    void BeginUpdate() { ++m_updating; }
    void EndUpdate()
    {
        if (--m_updating > 0)
            return;
        const Changes changed = m_changed;
        m_changed = {};
        Notify(changed);
    }

    void Resize(int colCount, int rowCount)
    {
        if (colCount == m_colCount && rowCount == m_rowCount)
            return;
        beginResetModel();
        QVector<QString> cells(colCount * rowCount);
        for (int row = 0; row < qMin(rowCount, m_rowCount); ++row)
            for (int col = 0; col < qMin(colCount, m_colCount); ++col)
                cells[row * colCount + col] = Cell(col, row);
        m_cells.swap(cells);
        m_colCount = colCount;
        m_rowCount = rowCount;
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : m_rowCount - 1;
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : m_colCount - 1;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
            return {};
        return Cell(index.column() + 1, index.row() + 1);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
            return {};
        const int col = orientation == Qt::Horizontal ? section + 1 : 0;
        const int row = orientation == Qt::Horizontal ? 0 : section + 1;
        if (section < 0 || col >= m_colCount || row >= m_rowCount)
            return {};
        return Cell(col, row);
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    // The cells written since the last notice, as the smallest ranges of
    // body, header row and header column that hold them (empty: first > last).
    struct Changes
    {
        QRect body;
        int firstColumn = std::numeric_limits<int>::max(), lastColumn = -1;
        int firstRow = std::numeric_limits<int>::max(), lastRow = -1;

        static Changes Of(int col, int row)
        {
            Changes changes;
            changes.Add(col, row);
            return changes;
        }
        void Add(int col, int row)
        {
            if (col > 0 && row > 0) {
                body |= QRect(col - 1, row - 1, 1, 1);
            } else if (row == 0 && col > 0) {
                firstColumn = qMin(firstColumn, col - 1);
                lastColumn = qMax(lastColumn, col - 1);
            } else if (col == 0 && row > 0) {
                firstRow = qMin(firstRow, row - 1);
                lastRow = qMax(lastRow, row - 1);
            }
        }
    };

    void Notify(const Changes &changes)
    {
        if (changes.firstColumn <= changes.lastColumn)
            emit headerDataChanged(Qt::Horizontal, changes.firstColumn, changes.lastColumn);
        if (changes.firstRow <= changes.lastRow)
            emit headerDataChanged(Qt::Vertical, changes.firstRow, changes.lastRow);
        if (!changes.body.isEmpty())
            emit dataChanged(index(changes.body.top(), changes.body.left()),
                             index(changes.body.bottom(), changes.body.right()), {Qt::DisplayRole});
    }

    int m_colCount = 5;
    int m_rowCount = 5;
    QVector<QString> m_cells; // row-major, m_colCount per row
    int m_updating = 0;
    Changes m_changed;
};

TStringGrid::UpdateScope::UpdateScope(TStringGrid &grid) : m_grid(grid)
{
    m_grid.m_model->BeginUpdate();
}

TStringGrid::UpdateScope::~UpdateScope()
{
    m_grid.m_model->EndUpdate();
}

TStringGrid::TStringGrid(QWidget *parent)
    : QTableView(parent), m_model(new GridModel(this)),
      m_defaultRowHeight(fontMetrics().size(Qt::TextSingleLine, QStringLiteral("Fj")).height() +
                         RowPadding)
{
    setHorizontalHeader(new FixedHeader(Qt::Horizontal, this));
    setVerticalHeader(new FixedHeader(Qt::Vertical, this));
    setModel(m_model);
    setItemDelegate(new CellDelegate(this));

    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    if (QAbstractButton *corner = CornerButton())
        corner->installEventFilter(this);
    ApplySizes();
    SetScrollBars(m_scrollBars);
}

int TStringGrid::ColCount() const
{
    return m_model->ColCount();
}

void TStringGrid::SetColCount(int count)
{
    m_model->Resize(qMax(1, count), RowCount());
    ApplySizes();
}

int TStringGrid::RowCount() const
{
    return m_model->RowCount();
}

void TStringGrid::SetRowCount(int count)
{
    m_model->Resize(ColCount(), qMax(1, count));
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
    auto policy = [style](bool horizontal) {
        switch (style) {
        case ssNone:
            return Qt::ScrollBarAlwaysOff;
        case ssBoth:
            return Qt::ScrollBarAlwaysOn;
        case ssHorizontal:
            return horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
        case ssVertical:
            return horizontal ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn;
        case ssAutoHorizontal:
            return horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
        case ssAutoVertical:
            return horizontal ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
        case ssAutoBoth:
            break;
        }
        return Qt::ScrollBarAsNeeded;
    };
    setHorizontalScrollBarPolicy(policy(true));
    setVerticalScrollBarPolicy(policy(false));
}

void TStringGrid::CheckAddress(int col, int row) const
{
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount())
        throw EGridException(
            QStringLiteral("Index Out of range Cell[Col=%1 Row=%2]").arg(col).arg(row));
}

QString TStringGrid::Cells(int col, int row) const
{
    CheckAddress(col, row);
    return m_model->Cell(col, row);
}

void TStringGrid::SetCells(int col, int row, const QString &text)
{
    CheckAddress(col, row);
    if (m_beforeWrite)
        m_beforeWrite(col, row);
    if (m_model->SetCell(col, row, text) && col == 0 && row == 0) {
        if (QAbstractButton *corner = CornerButton())
            corner->update();
    }
}

void TStringGrid::ApplySizes()
{
    horizontalHeader()->setDefaultSectionSize(m_defaultColWidth);
    verticalHeader()->setDefaultSectionSize(m_defaultRowHeight);
    // The header column is as wide as every other column, the header row as
    // high as every other row.
    static_cast<FixedHeader *>(verticalHeader())->SetThickness(m_defaultColWidth);
    static_cast<FixedHeader *>(horizontalHeader())->SetThickness(m_defaultRowHeight);
    if (m_model->rowCount() > 0 && m_model->columnCount() > 0 && !currentIndex().isValid())
        selectionModel()->setCurrentIndex(m_model->index(0, 0), QItemSelectionModel::NoUpdate);
}

QAbstractButton *TStringGrid::CornerButton() const
{
    return findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly);
}

QString TStringGrid::SelectionText() const
{
    int left = currentIndex().column() + 1, right = left;
    int top = currentIndex().row() + 1, bottom = top;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (!selected.isEmpty()) {
        left = top = std::numeric_limits<int>::max();
        right = bottom = 0;
        for (const QModelIndex &index : selected) {
            left = qMin(left, index.column() + 1);
            right = qMax(right, index.column() + 1);
            top = qMin(top, index.row() + 1);
            bottom = qMax(bottom, index.row() + 1);
        }
    }
    if (left < 1 || top < 1)
        return {};
    QString text;
    for (int row = top; row <= bottom; ++row) {
        for (int col = left; col <= right; ++col) {
            if (col > left)
                text += QLatin1Char('\t');
            text += Cells(col, row);
        }
        text += QLatin1String("\r\n");
    }
    return text;
}

void TStringGrid::CopyToClipboard() const
{
    QApplication::clipboard()->setText(SelectionText());
}

void TStringGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        CopyToClipboard();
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
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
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
    const int lastCol = m_model->columnCount() - 1;
    const int lastRow = m_model->rowCount() - 1;
    if (!m_rangeDrag || !(event->buttons() & Qt::LeftButton) || lastCol < 0 || lastRow < 0) {
        QTableView::mouseMoveEvent(event);
        return;
    }
    const QPointF at = event->position();
    const QPointF clamped(qBound<qreal>(columnViewportPosition(0), at.x(),
                                        columnViewportPosition(lastCol) + columnWidth(lastCol) - 1),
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

bool TStringGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched == CornerButton()) {
        auto *corner = static_cast<QWidget *>(watched);
        QPainter painter(corner);
        DrawFixedCell(&painter, corner->rect(), palette(), GridLineColor(this), Cells(0, 0));
        return true;
    }
    return QTableView::eventFilter(watched, event);
}
