#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

// The data cells. The view's current cell keeps the window colour inside a
// selected range and has the focus box while the view has the focus.
class CellDelegate : public QStyledItemDelegate
{
public:
    explicit CellDelegate(QAbstractItemView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    QAbstractItemView *m_view;
};
