#include "stringgrid.h"

#include "exceptions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <functional>
#include <limits>

namespace {

constexpr int TextMargin = 3; // space left and right of a cell's text
constexpr int RowPadding = 7; // added to the text height for the row height

void DrawCellText(QPainter *painter, const QRect &rect, const QString &text)
{
    painter->save();
    painter->setClipRect(rect);
    painter->drawText(rect.adjusted(TextMargin, 0, -TextMargin, 0),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
}

// Header cells look raised: a light line along the top and left edges, a dark
// one along the right and bottom edges, on the button-face colour.
void DrawFixedCell(QPainter *painter, const QRect &rect, const QPalette &palette,
                   const QString &text)
{
    painter->save();
    painter->fillRect(rect, palette.color(QPalette::Button));
    const QRect edge = rect.adjusted(0, 0, -1, -1);
    painter->setPen(palette.color(QPalette::Light));
    painter->drawLine(edge.topLeft(), edge.topRight());
    painter->drawLine(edge.topLeft(), edge.bottomLeft());
    painter->setPen(palette.color(QPalette::Dark));
    painter->drawLine(edge.topRight(), edge.bottomRight());
    painter->drawLine(edge.bottomLeft(), edge.bottomRight());
    painter->setPen(palette.color(QPalette::ButtonText));
    DrawCellText(painter, rect, text);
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

protected:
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
        DrawFixedCell(painter, rect, palette(),
                      model()->headerData(logicalIndex, orientation()).toString());
    }
};

class CellDelegate : public QStyledItemDelegate
{
public:
    explicit CellDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), m_view(view) {}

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
    // A red outline of which every second pixel is set.
    static void DrawFocusRect(QPainter *painter, const QRect &rect)
    {
        QVector<QPoint> dots;
        const QRect r = rect.adjusted(0, 0, -1, -1);
        for (int x = r.left(); x <= r.right(); x += 2) {
            dots << QPoint(x, r.top()) << QPoint(x, r.bottom());
        }
        for (int y = r.top(); y <= r.bottom(); y += 2) {
            dots << QPoint(r.left(), y) << QPoint(r.right(), y);
        }
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(Qt::red, 0));
        painter->drawPoints(dots.constData(), static_cast<int>(dots.size()));
    }

    QAbstractItemView *m_view;
};

} // namespace

// The body of the grid: data cell (col, row) of the grid is model index
// (row - 1, col - 1); header texts come from row 0 and column 0.
class GridModel : public QAbstractTableModel
{
public:
    explicit GridModel(TStringGrid *grid) : QAbstractTableModel(grid), m_grid(grid) {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : qMax(0, m_grid->m_rowCount - 1);
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : qMax(0, m_grid->m_colCount - 1);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
            return {};
        return m_grid->Cells(index.column() + 1, index.row() + 1);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
            return {};
        return orientation == Qt::Horizontal ? m_grid->Cells(section + 1, 0)
                                             : m_grid->Cells(0, section + 1);
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    void CellChanged(int col, int row)
    {
        if (col == 0 && row > 0)
            emit headerDataChanged(Qt::Vertical, row - 1, row - 1);
        else if (row == 0 && col > 0)
            emit headerDataChanged(Qt::Horizontal, col - 1, col - 1);
        else if (col > 0 && row > 0)
            emit dataChanged(index(row - 1, col - 1), index(row - 1, col - 1), {Qt::DisplayRole});
    }
    void Reset(const std::function<void()> &change)
    {
        beginResetModel();
        change();
        endResetModel();
    }

private:
    TStringGrid *m_grid;
};

TStringGrid::TStringGrid(QWidget *parent)
    : QTableView(parent), m_model(new GridModel(this)),
      m_defaultRowHeight(fontMetrics().size(Qt::TextSingleLine, QStringLiteral("Fj")).height() +
                         RowPadding)
{
    m_cells.resize(m_colCount * m_rowCount);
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

TStringGrid::~TStringGrid() = default;

void TStringGrid::SetColCount(int count)
{
    ResizeCells(qMax(1, count), m_rowCount);
}

void TStringGrid::SetRowCount(int count)
{
    ResizeCells(m_colCount, qMax(1, count));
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
    if (col < 0 || col >= m_colCount || row < 0 || row >= m_rowCount)
        throw EGridException(
            QStringLiteral("Index Out of range Cell[Col=%1 Row=%2]").arg(col).arg(row));
}

QString TStringGrid::Cells(int col, int row) const
{
    CheckAddress(col, row);
    return m_cells.at(row * m_colCount + col);
}

void TStringGrid::SetCells(int col, int row, const QString &text)
{
    CheckAddress(col, row);
    if (BeforeWrite)
        BeforeWrite(col, row);
    QString &cell = m_cells[row * m_colCount + col];
    if (cell.isEmpty() && text.isEmpty())
        return;
    cell = text;
    if (col == 0 && row == 0) {
        if (QAbstractButton *corner = CornerButton())
            corner->update();
    } else {
        m_model->CellChanged(col, row);
    }
}

void TStringGrid::ResizeCells(int colCount, int rowCount)
{
    if (colCount == m_colCount && rowCount == m_rowCount)
        return;
    m_model->Reset([&] {
        QVector<QString> cells(colCount * rowCount);
        for (int row = 0; row < qMin(rowCount, m_rowCount); ++row)
            for (int col = 0; col < qMin(colCount, m_colCount); ++col)
                cells[row * colCount + col] = m_cells.at(row * m_colCount + col);
        m_cells.swap(cells);
        m_colCount = colCount;
        m_rowCount = rowCount;
    });
    ApplySizes();
}

void TStringGrid::ApplySizes()
{
    horizontalHeader()->setDefaultSectionSize(m_defaultColWidth);
    verticalHeader()->setDefaultSectionSize(m_defaultRowHeight);
    // The header column is as wide as every other column, the header row as
    // high as every other row.
    verticalHeader()->setFixedWidth(m_defaultColWidth);
    horizontalHeader()->setFixedHeight(m_defaultRowHeight);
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

bool TStringGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched == CornerButton()) {
        auto *corner = static_cast<QWidget *>(watched);
        QPainter painter(corner);
        DrawFixedCell(&painter, corner->rect(), palette(), Cells(0, 0));
        return true;
    }
    return QTableView::eventFilter(watched, event);
}
