// Item views and their models: QAbstractItemView, QListWidget, QTreeView,
// QTableView, QTableWidget, QAbstractItemModel and QStandardItemModel. Items
// handed to a view or model move into it; items that come back from one are
// wrapped with that container as their owner.
#include <QHeaderView>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTreeView>

#include "qtbind/binding.h"

namespace xb::qt {

namespace {

// Constructor slot for the two abstract entries in the class table, QAbstractItemView and
// QAbstractItemModel. It returns an empty Value instead of building an object, because Qt cannot
// instantiate either class directly.
void newNothing(Ctx& c) { c.ret(Value()); }

// An item argument that must still be alive (the dead-object error otherwise).
template <class T>
T* liveItem(Ctx& c, int i, int kind) {
  // itemAs gets the expected kind tag (kListItem, kTableItem or kStdItem) as well as the argument.
  // A null result comes back to the caller after deadError has been raised, so every caller must
  // return at once and leave the view or model untouched.
  T* it = itemAs<T>(c.arg(i), kind);
  if (!it) deadError(c);
  return it;
}

// Bulk getters such as SELECTEDITEMS and FINDITEMS use this to wrap each list item with the same
// owner that single getters like ITEM use. An empty Qt list yields an empty script array, not an
// error.
Value itemsArray(const QList<QListWidgetItem*>& l, QObject* owner) {
  Value a = newArray();
  for (auto* it : l) arr(a)->items.push_back(wrapItem(it, kListItem, owner));
  return a;
}

// ---- QAbstractItemView, QTreeView, QTableView -------------------------------------

const MethodDef kItemViewMethods[] = {
    {"SETMODEL", [](Ctx& c) { SELF(QAbstractItemView) NEED("?QAbstractItemModel") self->setModel(O<QAbstractItemModel>(c, 1)); }},
    {"MODEL", [](Ctx& c) { SELF(QAbstractItemView) retO(c, self->model()); }},
};

// HEADER hands back the header object the tree view already holds, through retO, rather than
// creating one. COLUMNWIDTH and SETCOLUMNWIDTH take the column index first.
const MethodDef kTreeViewMethods[] = {
    {"SETCOLUMNWIDTH", [](Ctx& c) { SELF(QTreeView) NEED("N,N") self->setColumnWidth(I(c, 1), I(c, 2)); }},
    {"COLUMNWIDTH", [](Ctx& c) { SELF(QTreeView) NEED("N") retI(c, self->columnWidth(I(c, 1))); }},
    {"HEADER", [](Ctx& c) { SELF(QTreeView) retO(c, self->header()); }},
};

// SETSPAN passes row, column, row span and column span in that order. For example, SETSPAN(0, 0,
// 2, 3) merges the two-row, three-column block that starts at the top-left cell.
const MethodDef kTableViewMethods[] = {
    {"SETCOLUMNWIDTH", [](Ctx& c) { SELF(QTableView) NEED("N,N") self->setColumnWidth(I(c, 1), I(c, 2)); }},
    {"SETROWHEIGHT", [](Ctx& c) { SELF(QTableView) NEED("N,N") self->setRowHeight(I(c, 1), I(c, 2)); }},
    {"COLUMNWIDTH", [](Ctx& c) { SELF(QTableView) NEED("N") retI(c, self->columnWidth(I(c, 1))); }},
    {"ROWHEIGHT", [](Ctx& c) { SELF(QTableView) NEED("N") retI(c, self->rowHeight(I(c, 1))); }},
    {"HORIZONTALHEADER", [](Ctx& c) { SELF(QTableView) retO(c, self->horizontalHeader()); }},
    {"VERTICALHEADER", [](Ctx& c) { SELF(QTableView) retO(c, self->verticalHeader()); }},
    {"SETSPAN", [](Ctx& c) { SELF(QTableView) NEED("N,N,N,N") self->setSpan(I(c, 1), I(c, 2), I(c, 3), I(c, 4)); }},
};

// ---- QListWidget ---------------------------------------------------------------------

const MethodDef kListWidgetMethods[] = {
    {"ADDITEM", [](Ctx& c) {
       // ADDITEM chooses by argument shape. A string makes Qt create a fresh item from the text,
       // with nothing to adopt. An existing item object is added and then adopted by the widget.
       // Any other argument reports a type failure.
       SELF(QListWidget)
       if (match(c, "S")) self->addItem(S(c, 1));
       else if (match(c, "QListWidgetItem")) {
         auto* it = liveItem<QListWidgetItem>(c, 1, kListItem);
         // A dead item has already raised its error here, so the widget is left unchanged and
         // nothing is adopted.
         if (!it) return;
         self->addItem(it);
         adoptItem(c.arg(1), self);
       } else fail(c);
     }},
    {"ADDITEMS", [](Ctx& c) {
       // A script array and a QStringList both go through SL into one string list, and each string
       // becomes a new item appended in order.
       SELF(QListWidget)
       if (match(c, "A") || match(c, "QStringList")) self->addItems(SL(c, 1));
       else fail(c);
     }},
    {"INSERTITEM", [](Ctx& c) {
       // INSERTITEM takes the row first, then either text or an item object. It hands off
       // ownership the same way ADDITEM does.
       SELF(QListWidget)
       if (match(c, "N,S")) self->insertItem(I(c, 1), S(c, 2));
       else if (match(c, "N,QListWidgetItem")) {
         auto* it = liveItem<QListWidgetItem>(c, 2, kListItem);
         if (!it) return;
         self->insertItem(I(c, 1), it);
         adoptItem(c.arg(2), self);
       } else fail(c);
     }},
    {"ITEM", [](Ctx& c) { SELF(QListWidget) NEED("N") c.ret(wrapItem(self->item(I(c, 1)), kListItem, self)); }},
    {"CURRENTITEM", [](Ctx& c) { SELF(QListWidget) c.ret(wrapItem(self->currentItem(), kListItem, self)); }},
    {"SETCURRENTITEM", [](Ctx& c) {
       SELF(QListWidget) NEED("QListWidgetItem")
       if (auto* it = liveItem<QListWidgetItem>(c, 1, kListItem)) self->setCurrentItem(it);
     }},
    {"TAKEITEM", [](Ctx& c) {
       // takeItem gives null for a row with no item. In that case the method returns nothing at
       // all rather than a wrapped null.
       SELF(QListWidget) NEED("N")
       QListWidgetItem* it = self->takeItem(I(c, 1));
       if (!it) return;
       // The item has left the widget, so it is wrapped with a null owner instead of self.
       Value v = wrapItem(it, kListItem, nullptr);
       adoptItem(v, nullptr);   // the script owns it now
       c.ret(v);
     }},
    {"ROW", [](Ctx& c) {
       // The row is reported only for a live item; a dead one leaves just the error and no result.
       SELF(QListWidget) NEED("QListWidgetItem")
       if (auto* it = liveItem<QListWidgetItem>(c, 1, kListItem)) retI(c, self->row(it));
     }},
    {"COUNT", [](Ctx& c) { SELF(QListWidget) retI(c, self->count()); }},
    {"CURRENTROW", [](Ctx& c) { SELF(QListWidget) retI(c, self->currentRow()); }},
    {"SETCURRENTROW", [](Ctx& c) { SELF(QListWidget) NEED("N") self->setCurrentRow(I(c, 1)); }},
    {"SORTITEMS", [](Ctx& c) { SELF(QListWidget) NEED("?N") self->sortItems(Qt::SortOrder(has(c, 1) ? I(c, 1) : 0)); }},
    {"SELECTEDITEMS", [](Ctx& c) { SELF(QListWidget) c.ret(itemsArray(self->selectedItems(), self)); }},
    {"FINDITEMS", [](Ctx& c) {
       // The optional number is cast to Qt::MatchFlags and defaults to 0, which is
       // Qt::MatchExactly. So FINDITEMS("a") returns only items whose text is exactly "a".
       // SORTITEMS uses the same 0 default, which means ascending order.
       SELF(QListWidget) NEED("S,?N")
       c.ret(itemsArray(self->findItems(S(c, 1), Qt::MatchFlags(has(c, 2) ? I(c, 2) : 0)), self));
     }},
    {"SCROLLTOITEM", [](Ctx& c) {
       // Nothing is scrolled when the item is dead; the error stands alone.
       SELF(QListWidget) NEED("QListWidgetItem")
       if (auto* it = liveItem<QListWidgetItem>(c, 1, kListItem)) self->scrollToItem(it);
     }},
    {"EDITITEM", [](Ctx& c) {
       // Editing is started only through a live item.
       SELF(QListWidget) NEED("QListWidgetItem")
       if (auto* it = liveItem<QListWidgetItem>(c, 1, kListItem)) self->editItem(it);
     }},
    {"ITEMAT", [](Ctx& c) { SELF(QListWidget) NEED("N,N") c.ret(wrapItem(self->itemAt(I(c, 1), I(c, 2)), kListItem, self)); }},
};

// ---- QTableWidget ------------------------------------------------------------------------

void newTableWidget(Ctx& c) {
  // ensureApp runs before any constructor below, because Qt widgets must not be created before the
  // application object exists.
  ensureApp();
  QTableWidget* t;
  // Signatures are tried from longest to shortest: (rows, columns, parent), then (rows, columns),
  // then (parent). For example, (3, 4) builds a 3-row, 4-column table with no parent. Any argument
  // list that matches none of them builds an empty parentless table instead of failing.
  if (matchExact(c, "N,N,QWidget")) t = new QTableWidget(I(c, 1), I(c, 2), O<QWidget>(c, 3));
  else if (matchExact(c, "N,N")) t = new QTableWidget(I(c, 1), I(c, 2));
  else if (matchExact(c, "QWidget")) t = new QTableWidget(O<QWidget>(c, 1));
  else t = new QTableWidget();
  c.ret(adopt(t));
}

// Works like itemsArray but tags each wrapper kTableItem, so liveItem<QTableWidgetItem> later
// finds the kind it expects.
Value tableItems(const QList<QTableWidgetItem*>& l, QObject* owner) {
  Value a = newArray();
  for (auto* it : l) arr(a)->items.push_back(wrapItem(it, kTableItem, owner));
  return a;
}

// Cell methods take row, then column, before any item argument.
const MethodDef kTableWidgetMethods[] = {
    {"SETITEM", [](Ctx& c) {
       // The item is placed only if it is still alive; only then does the table adopt it.
       SELF(QTableWidget) NEED("N,N,QTableWidgetItem")
       auto* it = liveItem<QTableWidgetItem>(c, 3, kTableItem);
       if (!it) return;
       self->setItem(I(c, 1), I(c, 2), it);
       adoptItem(c.arg(3), self);
     }},
    {"ITEM", [](Ctx& c) { SELF(QTableWidget) NEED("N,N") c.ret(wrapItem(self->item(I(c, 1), I(c, 2)), kTableItem, self)); }},
    {"TAKEITEM", [](Ctx& c) {
       // takeItem returns null for an empty cell, and then nothing is returned.
       SELF(QTableWidget) NEED("N,N")
       QTableWidgetItem* it = self->takeItem(I(c, 1), I(c, 2));
       if (!it) return;
       // The cell no longer holds the item, so it is wrapped with no owner and handed to the
       // script.
       Value v = wrapItem(it, kTableItem, nullptr);
       adoptItem(v, nullptr);
       c.ret(v);
     }},
    {"SETHORIZONTALHEADERITEM", [](Ctx& c) {
       // The number is the column index for a horizontal header item and the row index for a
       // vertical one.
       SELF(QTableWidget) NEED("N,QTableWidgetItem")
       auto* it = liveItem<QTableWidgetItem>(c, 2, kTableItem);
       if (!it) return;
       self->setHorizontalHeaderItem(I(c, 1), it);
       adoptItem(c.arg(2), self);
     }},
    {"SETVERTICALHEADERITEM", [](Ctx& c) {
       SELF(QTableWidget) NEED("N,QTableWidgetItem")
       auto* it = liveItem<QTableWidgetItem>(c, 2, kTableItem);
       if (!it) return;
       self->setVerticalHeaderItem(I(c, 1), it);
       adoptItem(c.arg(2), self);
     }},
    {"HORIZONTALHEADERITEM", [](Ctx& c) { SELF(QTableWidget) NEED("N") c.ret(wrapItem(self->horizontalHeaderItem(I(c, 1)), kTableItem, self)); }},
    {"VERTICALHEADERITEM", [](Ctx& c) { SELF(QTableWidget) NEED("N") c.ret(wrapItem(self->verticalHeaderItem(I(c, 1)), kTableItem, self)); }},
    {"SETHORIZONTALHEADERLABELS", [](Ctx& c) {
       // Labels are taken from an array or a QStringList in column order; other argument types
       // fail.
       SELF(QTableWidget)
       if (match(c, "A") || match(c, "QStringList")) self->setHorizontalHeaderLabels(SL(c, 1));
       else fail(c);
     }},
    {"SETVERTICALHEADERLABELS", [](Ctx& c) {
       // Vertical labels follow the same conversion, in row order.
       SELF(QTableWidget)
       if (match(c, "A") || match(c, "QStringList")) self->setVerticalHeaderLabels(SL(c, 1));
       else fail(c);
     }},
    {"SETCELLWIDGET", [](Ctx& c) { SELF(QTableWidget) NEED("N,N,QWidget") self->setCellWidget(I(c, 1), I(c, 2), O<QWidget>(c, 3)); }},
    {"CELLWIDGET", [](Ctx& c) { SELF(QTableWidget) NEED("N,N") retO(c, self->cellWidget(I(c, 1), I(c, 2))); }},
    {"REMOVECELLWIDGET", [](Ctx& c) { SELF(QTableWidget) NEED("N,N") self->removeCellWidget(I(c, 1), I(c, 2)); }},
    {"CURRENTROW", [](Ctx& c) { SELF(QTableWidget) retI(c, self->currentRow()); }},
    {"CURRENTCOLUMN", [](Ctx& c) { SELF(QTableWidget) retI(c, self->currentColumn()); }},
    {"CURRENTITEM", [](Ctx& c) { SELF(QTableWidget) c.ret(wrapItem(self->currentItem(), kTableItem, self)); }},
    {"SETCURRENTCELL", [](Ctx& c) { SELF(QTableWidget) NEED("N,N") self->setCurrentCell(I(c, 1), I(c, 2)); }},
    {"SELECTEDITEMS", [](Ctx& c) { SELF(QTableWidget) c.ret(tableItems(self->selectedItems(), self)); }},
    {"SORTITEMS", [](Ctx& c) { SELF(QTableWidget) NEED("N,?N") self->sortItems(I(c, 1), Qt::SortOrder(has(c, 2) ? I(c, 2) : 0)); }},
    {"EDITITEM", [](Ctx& c) {
       // Only a live item's editor is opened.
       SELF(QTableWidget) NEED("QTableWidgetItem")
       if (auto* it = liveItem<QTableWidgetItem>(c, 1, kTableItem)) self->editItem(it);
     }},
    {"ROW", [](Ctx& c) {
       // ROW and COLUMN report the item's position in this table, and only for a live item.
       SELF(QTableWidget) NEED("QTableWidgetItem")
       if (auto* it = liveItem<QTableWidgetItem>(c, 1, kTableItem)) retI(c, self->row(it));
     }},
    {"COLUMN", [](Ctx& c) {
       SELF(QTableWidget) NEED("QTableWidgetItem")
       if (auto* it = liveItem<QTableWidgetItem>(c, 1, kTableItem)) retI(c, self->column(it));
     }},
};

// ---- QStandardItemModel ------------------------------------------------------------------------

void newStdModel(Ctx& c) {
  // Built like newTableWidget, but the parent may be any QObject and is obtained through objectOf
  // rather than O<QWidget>.
  ensureApp();
  QStandardItemModel* m;
  // For example, (2, 5, obj) makes an empty 2-row, 5-column model parented to obj. An unmatched
  // argument list makes an empty, parentless model.
  if (matchExact(c, "N,N,QObject")) m = new QStandardItemModel(I(c, 1), I(c, 2), objectOf(c.arg(3)));
  else if (matchExact(c, "N,N")) m = new QStandardItemModel(I(c, 1), I(c, 2));
  else if (matchExact(c, "QObject")) m = new QStandardItemModel(objectOf(c.arg(1)));
  else m = new QStandardItemModel();
  c.ret(adopt(m));
}

const MethodDef kStdModelMethods[] = {
    {"SETITEM", [](Ctx& c) {
       // SETITEM accepts (row, column, item), or (row, item), which Qt places in column 0. The
       // item is adopted by the model only after it has been set.
       SELF(QStandardItemModel)
       if (match(c, "N,N,QStandardItem")) {
         auto* it = liveItem<QStandardItem>(c, 3, kStdItem);
         if (!it) return;
         self->setItem(I(c, 1), I(c, 2), it);
         adoptItem(c.arg(3), self);
       } else if (match(c, "N,QStandardItem")) {
         auto* it = liveItem<QStandardItem>(c, 2, kStdItem);
         if (!it) return;
         self->setItem(I(c, 1), it);
         adoptItem(c.arg(2), self);
       } else fail(c);
     }},
    {"ITEM", [](Ctx& c) {
       // The column defaults to 0, so ITEM(2) is the same as ITEM(2, 0).
       SELF(QStandardItemModel) NEED("N,?N")
       c.ret(wrapItem(self->item(I(c, 1), has(c, 2) ? I(c, 2) : 0), kStdItem, self));
     }},
    {"TAKEITEM", [](Ctx& c) {
       // With the same column default, an empty cell gives null and the method returns nothing. A
       // taken item is wrapped ownerless, as in the widgets.
       SELF(QStandardItemModel) NEED("N,?N")
       QStandardItem* it = self->takeItem(I(c, 1), has(c, 2) ? I(c, 2) : 0);
       if (!it) return;
       Value v = wrapItem(it, kStdItem, nullptr);
       adoptItem(v, nullptr);
       c.ret(v);
     }},
    {"SETHORIZONTALHEADERITEM", [](Ctx& c) {
       // The model adopts a header item only after it has been installed.
       SELF(QStandardItemModel) NEED("N,QStandardItem")
       auto* it = liveItem<QStandardItem>(c, 2, kStdItem);
       if (!it) return;
       self->setHorizontalHeaderItem(I(c, 1), it);
       adoptItem(c.arg(2), self);
     }},
    {"SETVERTICALHEADERITEM", [](Ctx& c) {
       SELF(QStandardItemModel) NEED("N,QStandardItem")
       auto* it = liveItem<QStandardItem>(c, 2, kStdItem);
       if (!it) return;
       self->setVerticalHeaderItem(I(c, 1), it);
       adoptItem(c.arg(2), self);
     }},
    {"HORIZONTALHEADERITEM", [](Ctx& c) { SELF(QStandardItemModel) NEED("N") c.ret(wrapItem(self->horizontalHeaderItem(I(c, 1)), kStdItem, self)); }},
    {"VERTICALHEADERITEM", [](Ctx& c) { SELF(QStandardItemModel) NEED("N") c.ret(wrapItem(self->verticalHeaderItem(I(c, 1)), kStdItem, self)); }},
    {"SETHORIZONTALHEADERLABELS", [](Ctx& c) {
       // Qt adds columns when there are more labels than columns. For example, three labels on a
       // one-column model leave it with three columns.
       SELF(QStandardItemModel)
       if (match(c, "A") || match(c, "QStringList")) self->setHorizontalHeaderLabels(SL(c, 1));
       else fail(c);
     }},
    {"SETVERTICALHEADERLABELS", [](Ctx& c) {
       SELF(QStandardItemModel)
       if (match(c, "A") || match(c, "QStringList")) self->setVerticalHeaderLabels(SL(c, 1));
       else fail(c);
     }},
    {"ROWCOUNT", [](Ctx& c) { SELF(QStandardItemModel) retI(c, self->rowCount()); }},
    {"COLUMNCOUNT", [](Ctx& c) { SELF(QStandardItemModel) retI(c, self->columnCount()); }},
    {"SETROWCOUNT", [](Ctx& c) { SELF(QStandardItemModel) NEED("N") self->setRowCount(I(c, 1)); }},
    {"SETCOLUMNCOUNT", [](Ctx& c) { SELF(QStandardItemModel) NEED("N") self->setColumnCount(I(c, 1)); }},
    {"APPENDROW", [](Ctx& c) {
       // APPENDROW with one item adds a one-column row. With an array it adds one row holding one
       // item per column, in array order.
       SELF(QStandardItemModel)
       if (match(c, "QStandardItem")) {
         auto* it = liveItem<QStandardItem>(c, 1, kStdItem);
         if (!it) return;
         self->appendRow(it);
         adoptItem(c.arg(1), self);
       } else if (match(c, "A")) {
         // Every element is checked before appendRow runs, so a bad element leaves the model
         // unchanged.
         QList<QStandardItem*> row;
         ArrObj* a = arr(c.arg(1));
         for (auto& e : a->items) {
           auto* it = itemAs<QStandardItem>(e, kStdItem);
           // Array elements go through itemAs directly instead of liveItem. A dead or wrong-kind
           // element therefore reports a type failure, not the dead-object error.
           if (!it) return fail(c);
           row << it;
         }
         self->appendRow(row);
         // Each element is adopted only after the model has taken the whole row.
         for (auto& e : a->items) adoptItem(e, self);
       } else fail(c);
     }},
    {"INSERTROW", [](Ctx& c) {
       // A bare row inserts an empty row and returns Qt's success flag, which is false for an
       // out-of-range row. The (row, item) form inserts a one-column row holding the item, and the
       // model then adopts it.
       SELF(QStandardItemModel)
       if (match(c, "N")) retL(c, self->insertRow(I(c, 1)));
       else if (match(c, "N,QStandardItem")) {
         auto* it = liveItem<QStandardItem>(c, 2, kStdItem);
         if (!it) return;
         self->insertRow(I(c, 1), it);
         adoptItem(c.arg(2), self);
       } else fail(c);
     }},
    {"REMOVEROW", [](Ctx& c) { SELF(QStandardItemModel) NEED("N") retL(c, self->removeRow(I(c, 1))); }},
    {"REMOVEROWS", [](Ctx& c) { SELF(QStandardItemModel) NEED("N,N") retL(c, self->removeRows(I(c, 1), I(c, 2))); }},
    {"REMOVECOLUMN", [](Ctx& c) { SELF(QStandardItemModel) NEED("N") retL(c, self->removeColumn(I(c, 1))); }},
    {"CLEAR", [](Ctx& c) { SELF(QStandardItemModel) self->clear(); }},
    {"INVISIBLEROOTITEM", [](Ctx& c) { SELF(QStandardItemModel) c.ret(wrapItem(self->invisibleRootItem(), kStdItem, self)); }},
    {"FINDITEMS", [](Ctx& c) {
       // The flags and the column both default to 0, giving an exact text match in column 0.
       // Without Qt::MatchRecursive, only top-level items are searched.
       SELF(QStandardItemModel) NEED("S,?N,?N")
       Value a = newArray();
       // Each match is wrapped with the model as owner; no match gives an empty array.
       for (auto* it : self->findItems(S(c, 1), Qt::MatchFlags(has(c, 2) ? I(c, 2) : 0), has(c, 3) ? I(c, 3) : 0))
         arr(a)->items.push_back(wrapItem(it, kStdItem, self));
       c.ret(a);
     }},
    {"SORT", [](Ctx& c) { SELF(QStandardItemModel) NEED("N,?N") self->sort(I(c, 1), Qt::SortOrder(has(c, 2) ? I(c, 2) : 0)); }},
};

// Each entry gives the script class name, its base class name, the kind, Qt's meta-object, the
// constructor slot and the method table. QAbstractItemModel alone has no methods (nullptr, 0).
// QTableWidget names QTableView as its base rather than QAbstractItemView.
const ClassDef kViewClasses[] = {
    {"QAbstractItemView", "QWidget", Kind::Object, &QAbstractItemView::staticMetaObject, newNothing, XB_METHODS(kItemViewMethods)},
    {"QListWidget", "QAbstractItemView", Kind::Object, &QListWidget::staticMetaObject, newWidget<QListWidget>, XB_METHODS(kListWidgetMethods)},
    {"QTreeView", "QAbstractItemView", Kind::Object, &QTreeView::staticMetaObject, newWidget<QTreeView>, XB_METHODS(kTreeViewMethods)},
    {"QTableView", "QAbstractItemView", Kind::Object, &QTableView::staticMetaObject, newWidget<QTableView>, XB_METHODS(kTableViewMethods)},
    {"QTableWidget", "QTableView", Kind::Object, &QTableWidget::staticMetaObject, newTableWidget, XB_METHODS(kTableWidgetMethods)},
    {"QAbstractItemModel", "QObject", Kind::Object, &QAbstractItemModel::staticMetaObject, newNothing, nullptr, 0},
    {"QStandardItemModel", "QAbstractItemModel", Kind::Object, &QStandardItemModel::staticMetaObject, newStdModel, XB_METHODS(kStdModelMethods)},
};
XB_QT_CLASSES(kViewClasses);

}  // namespace

}  // namespace xb::qt
