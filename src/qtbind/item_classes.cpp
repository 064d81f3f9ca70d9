// Item classes: QListWidgetItem, QTableWidgetItem and QStandardItem. An item
// belongs to the script until a container takes it (addItem, setItem...);
// after that the container may delete it at any time, so each use first checks
// that the item is still in its container. One script object per item.
#include <QListWidget>
#include <QStandardItemModel>
#include <QTableWidget>
#include <unordered_map>

#include "qtbind/binding.h"

namespace xb::qt {

namespace {

// Map value for one wrapped item: the script object that wraps it, and the native handle stored in
// that object's first slot.
struct ItemEntry {
  ArrObj* obj;
  ItemHandle* h;
};
// Maps a native item pointer to its wrapper, so repeated wraps of a live item return the same
// script object. An entry leaves the map in ~ItemHandle, or when wrapItem finds a stale one.
std::unordered_map<void*, ItemEntry>& items() {
  // This map is allocated and never deleted, so handle destructors that run during exit still have
  // a map to erase from.
  static auto* m = new std::unordered_map<void*, ItemEntry>();   // outlives exit-time frees
  return *m;
}

// Depth-first search for p in the row-by-column grid of children under parent. The root call uses
// depth 0, so items down to nine levels below the root are found and deeper ones are reported
// absent.
bool inStdItem(QStandardItem* parent, void* p, int depth) {
  if (!parent || depth > 8) return false;
  for (int r = 0; r < parent->rowCount(); ++r)
    for (int c = 0; c < parent->columnCount(); ++c) {
      QStandardItem* ch = parent->child(r, c);
      if (ch == p || (ch && ch->hasChildren() && inStdItem(ch, p, depth + 1))) return true;
    }
  return false;
}

// Reports whether p can still be reached from container for the given kind, comparing pointers
// over the container's current contents. A null container, or one of the wrong type for the kind,
// gives false. Each call scans every row and column.
bool stillIn(QObject* container, void* p, int kind) {
  if (!container) return false;
  switch (kind) {
    case kListItem:
      if (auto* lw = qobject_cast<QListWidget*>(container)) {
        for (int i = 0; i < lw->count(); ++i)
          if (lw->item(i) == p) return true;
      }
      return false;
    case kTableItem:
      if (auto* tw = qobject_cast<QTableWidget*>(container)) {
        // Header items are searched as well as cells, since a table holds its header items as it
        // does its cells.
        for (int c = 0; c < tw->columnCount(); ++c)
          if (tw->horizontalHeaderItem(c) == p) return true;
        for (int r = 0; r < tw->rowCount(); ++r) {
          if (tw->verticalHeaderItem(r) == p) return true;
          for (int c = 0; c < tw->columnCount(); ++c)
            if (tw->item(r, c) == p) return true;
        }
      }
      return false;
    case kStdItem:
      if (auto* m = qobject_cast<QStandardItemModel*>(container)) {
        for (int c = 0; c < m->columnCount(); ++c)
          if (m->horizontalHeaderItem(c) == p) return true;
        for (int r = 0; r < m->rowCount(); ++r)
          if (m->verticalHeaderItem(r) == p) return true;
        // After the headers, the search runs over the model's item tree, starting from its
        // invisible root.
        return inStdItem(m->invisibleRootItem(), p, 0);
      }
      return false;
  }
  return false;
}

// The void pointer is cast back to its concrete type so that the destructor for that type runs. An
// unknown kind deletes nothing.
void deleteItem(void* p, int kind) {
  switch (kind) {
    case kListItem: delete static_cast<QListWidgetItem*>(p); break;
    case kTableItem: delete static_cast<QTableWidgetItem*>(p); break;
    case kStdItem: delete static_cast<QStandardItem*>(p); break;
  }
}

// A wrapped item is an array object with a nonzero classH whose element 0 holds the ItemHandle.
// Any other value gives null.
ItemHandle* handleOf(const Value& v) {
  ArrObj* a = arr(v);
  if (!a || a->classH == 0 || a->items.empty()) return nullptr;
  return nativeOf<ItemHandle>(a->items[0]);
}

}  // namespace

// The map entry is removed only while it still points at this handle, because wrapItem may have
// replaced it with a newer handle for a reused address. The item itself is deleted only while the
// script owns it.
ItemHandle::~ItemHandle() {
  auto& m = items();
  auto it = m.find(item);
  if (it != m.end() && it->second.h == this) m.erase(it);
  if (owned && item) deleteItem(item, itemKind);
}

// A kind of 0 accepts any item kind. A script-owned item is returned directly. An item held by a
// container is returned only if stillIn finds it there, so one the container has deleted or
// removed, or whose container reads as null, yields null.
void* itemOf(const Value& v, int kind) {
  ItemHandle* h = handleOf(v);
  if (!h || !h->item || (kind && h->itemKind != kind)) return nullptr;
  if (h->owned) return h->item;
  return stillIn(h->container.data(), h->item, h->itemKind) ? h->item : nullptr;
}

// Returns the single script object for p, creating it the first time p is seen. Passing a
// container moves ownership to that container. A null container leaves an existing handle's
// ownership unchanged but makes a new handle script-owned. A null p gives an empty Value.
Value wrapItem(void* p, int kind, QObject* container) {
  if (!p) return Value();
  auto& m = items();
  auto it = m.find(p);
  if (it != m.end()) {
    ItemHandle* h = it->second.h;
    if (h->itemKind == kind) {
      if (container) {
        h->owned = false;
        h->container = container;
      }
      return Value::fromObj(Type::Array, it->second.obj);
    }
    // A stale entry: the old item was deleted and its memory reused.
    h->item = nullptr;
    // With item cleared and owned false, the old handle's destructor can no longer delete memory
    // that now holds the new item.
    h->owned = false;
    m.erase(it);
  }
  Value v = objectNew(itemClass(kind));
  ArrObj* a = arr(v);
  // Slot 0 is created if the new object has none, because handleOf reads the handle from there.
  if (a->items.empty()) a->items.resize(1);
  auto* h = new ItemHandle();
  h->item = p;
  h->itemKind = kind;
  h->owned = container == nullptr;
  h->container = container;
  a->items[0] = pointerValue(h);
  // Recording the pair makes later wraps of p return this same object.
  m[p] = ItemEntry{a, h};
  return v;
}

// Records that container now holds the item behind v. With a null container, it records that the
// script owns the item again.
void adoptItem(const Value& v, QObject* container) {
  if (ItemHandle* h = handleOf(v)) {
    h->owned = container == nullptr;
    h->container = container;
  }
}

// Works like adoptItem but is keyed by the native pointer. An item that was never wrapped is
// ignored.
void adoptItemPtr(void* p, QObject* container) {
  auto& m = items();
  auto it = m.find(p);
  if (it == m.end()) return;
  it->second.h->owned = container == nullptr;
  it->second.h->container = container;
}

namespace {

// ---- QListWidgetItem ---------------------------------------------------------

QListWidgetItem* LI(Ctx& c) { return selfItem<QListWidgetItem>(c, kListItem); }

void newListItem(Ctx& c) {
  ensureApp();
  QListWidgetItem* it = nullptr;
  QListWidget* lw = nullptr;
  // Passing a QListWidget makes Qt insert the item into it, so lw goes to wrapItem as the
  // container and the script does not own the result. Shapes without a list create a free item,
  // and any unmatched shape creates an empty one.
  if (matchExact(c, "S,QListWidget")) { lw = O<QListWidget>(c, 2); it = new QListWidgetItem(S(c, 1), lw); }
  else if (matchExact(c, "S")) it = new QListWidgetItem(S(c, 1));
  else if (matchExact(c, "QListWidget")) { lw = O<QListWidget>(c, 1); it = new QListWidgetItem(lw); }
  else if (matchExact(c, "QIcon,S,QListWidget")) { lw = O<QListWidget>(c, 3); it = new QListWidgetItem(V<QIcon>(c, 1), S(c, 2), lw); }
  else if (matchExact(c, "QIcon,S")) it = new QListWidgetItem(V<QIcon>(c, 1), S(c, 2));
  else it = new QListWidgetItem();
  c.ret(wrapItem(it, kListItem, lw));
}

// Each handler acts only when LI yields an item. A handler that lists an argument shape calls fail
// on any other shape.
const MethodDef kListItemMethods[] = {
    {"TEXT", [](Ctx& c) { if (auto* i = LI(c)) { if (match(c, "")) retS(c, i->text()); else fail(c); } }},
    {"SETTEXT", [](Ctx& c) { if (auto* i = LI(c)) { if (match(c, "S")) i->setText(S(c, 1)); else fail(c); } }},
    {"TOOLTIP", [](Ctx& c) { if (auto* i = LI(c)) retS(c, i->toolTip()); }},
    {"SETTOOLTIP", [](Ctx& c) { if (auto* i = LI(c)) { if (match(c, "S")) i->setToolTip(S(c, 1)); else fail(c); } }},
    {"SETICON", [](Ctx& c) { if (auto* i = LI(c)) { if (match(c, "QIcon")) i->setIcon(V<QIcon>(c, 1)); else fail(c); } }},
    {"ICON", [](Ctx& c) { if (auto* i = LI(c)) retV(c, i->icon()); }},
    {"SETDATA", [](Ctx& c) { if (auto* i = LI(c)) { if (match(c, "N,X")) i->setData(I(c, 1), toVariant(c.arg(2))); else fail(c); } }},
    {"DATA", [](Ctx& c) { if (auto* i = LI(c)) { if (match(c, "N")) c.ret(fromVariant(i->data(I(c, 1)))); else fail(c); } }},
    {"ISSELECTED", [](Ctx& c) { if (auto* i = LI(c)) retL(c, i->isSelected()); }},
    {"SETSELECTED", [](Ctx& c) { if (auto* i = LI(c)) { if (match(c, "L")) i->setSelected(L(c, 1)); else fail(c); } }},
    {"ISHIDDEN", [](Ctx& c) { if (auto* i = LI(c)) retL(c, i->isHidden()); }},
    {"SETHIDDEN", [](Ctx& c) { if (auto* i = LI(c)) { if (match(c, "L")) i->setHidden(L(c, 1)); else fail(c); } }},
    {"FLAGS", [](Ctx& c) { if (auto* i = LI(c)) retI(c, (int)i->flags()); }},
    {"SETFLAGS", [](Ctx& c) { if (auto* i = LI(c)) { if (match(c, "N")) i->setFlags(Qt::ItemFlags(I(c, 1))); else fail(c); } }},
    {"CHECKSTATE", [](Ctx& c) { if (auto* i = LI(c)) retI(c, (int)i->checkState()); }},
    {"SETCHECKSTATE", [](Ctx& c) { if (auto* i = LI(c)) { if (match(c, "N")) i->setCheckState(Qt::CheckState(I(c, 1))); else fail(c); } }},
    {"SETTEXTALIGNMENT", [](Ctx& c) { if (auto* i = LI(c)) { if (match(c, "N")) i->setTextAlignment(I(c, 1)); else fail(c); } }},
    {"LISTWIDGET", [](Ctx& c) { if (auto* i = LI(c)) retO(c, i->listWidget()); }},
};

// ---- QTableWidgetItem --------------------------------------------------------

QTableWidgetItem* TI(Ctx& c) { return selfItem<QTableWidgetItem>(c, kTableItem); }

void newTableItem(Ctx& c) {
  ensureApp();
  QTableWidgetItem* it;
  if (matchExact(c, "S")) it = new QTableWidgetItem(S(c, 1));
  else if (matchExact(c, "QIcon,S")) it = new QTableWidgetItem(V<QIcon>(c, 1), S(c, 2));
  else it = new QTableWidgetItem();
  // None of these constructors takes a table, so every new table item starts out script-owned
  // until a table adopts it.
  c.ret(wrapItem(it, kTableItem, nullptr));
}

const MethodDef kTableItemMethods[] = {
    {"TEXT", [](Ctx& c) { if (auto* i = TI(c)) retS(c, i->text()); }},
    {"SETTEXT", [](Ctx& c) { if (auto* i = TI(c)) { if (match(c, "S")) i->setText(S(c, 1)); else fail(c); } }},
    {"TOOLTIP", [](Ctx& c) { if (auto* i = TI(c)) retS(c, i->toolTip()); }},
    {"SETTOOLTIP", [](Ctx& c) { if (auto* i = TI(c)) { if (match(c, "S")) i->setToolTip(S(c, 1)); else fail(c); } }},
    {"SETICON", [](Ctx& c) { if (auto* i = TI(c)) { if (match(c, "QIcon")) i->setIcon(V<QIcon>(c, 1)); else fail(c); } }},
    {"SETDATA", [](Ctx& c) { if (auto* i = TI(c)) { if (match(c, "N,X")) i->setData(I(c, 1), toVariant(c.arg(2))); else fail(c); } }},
    {"DATA", [](Ctx& c) { if (auto* i = TI(c)) { if (match(c, "N")) c.ret(fromVariant(i->data(I(c, 1)))); else fail(c); } }},
    {"ROW", [](Ctx& c) { if (auto* i = TI(c)) retI(c, i->row()); }},
    {"COLUMN", [](Ctx& c) { if (auto* i = TI(c)) retI(c, i->column()); }},
    {"FLAGS", [](Ctx& c) { if (auto* i = TI(c)) retI(c, (int)i->flags()); }},
    {"SETFLAGS", [](Ctx& c) { if (auto* i = TI(c)) { if (match(c, "N")) i->setFlags(Qt::ItemFlags(I(c, 1))); else fail(c); } }},
    {"SETTEXTALIGNMENT", [](Ctx& c) { if (auto* i = TI(c)) { if (match(c, "N")) i->setTextAlignment(I(c, 1)); else fail(c); } }},
    {"CHECKSTATE", [](Ctx& c) { if (auto* i = TI(c)) retI(c, (int)i->checkState()); }},
    {"SETCHECKSTATE", [](Ctx& c) { if (auto* i = TI(c)) { if (match(c, "N")) i->setCheckState(Qt::CheckState(I(c, 1))); else fail(c); } }},
    {"ISSELECTED", [](Ctx& c) { if (auto* i = TI(c)) retL(c, i->isSelected()); }},
    {"SETSELECTED", [](Ctx& c) { if (auto* i = TI(c)) { if (match(c, "L")) i->setSelected(L(c, 1)); else fail(c); } }},
    {"TABLEWIDGET", [](Ctx& c) { if (auto* i = TI(c)) retO(c, i->tableWidget()); }},
};

// ---- QStandardItem -----------------------------------------------------------

QStandardItem* SI(Ctx& c) { return selfItem<QStandardItem>(c, kStdItem); }

void newStdItem(Ctx& c) {
  ensureApp();
  QStandardItem* it;
  if (matchExact(c, "S")) it = new QStandardItem(S(c, 1));
  else if (matchExact(c, "QIcon,S")) it = new QStandardItem(V<QIcon>(c, 1), S(c, 2));
  else if (matchExact(c, "N,N")) it = new QStandardItem(I(c, 1), I(c, 2));
  else if (matchExact(c, "N")) it = new QStandardItem(I(c, 1));
  else it = new QStandardItem();
  c.ret(wrapItem(it, kStdItem, nullptr));
}

// Returns null while the item is in no model.
QObject* modelOf(QStandardItem* i) { return i->model(); }

// A child item belongs to its parent item; the script can reach it again once
// the parent is in a model.
void giveToParent(const Value& child, QStandardItem* parent) {
  // The parent item now holds the child. If the parent has a model, the child is tracked against
  // that model. Without a model, adoptItem would mark the child script-owned, so owned is cleared;
  // itemOf then gives null for the child until CHILD wraps it again after the parent joins a
  // model.
  adoptItem(child, parent->model());
  if (!parent->model()) {
    if (ArrObj* a = arr(child))
      if (auto* h = nativeOf<ItemHandle>(a->items[0])) h->owned = false;
  }
}

const MethodDef kStdItemMethods[] = {
    {"TEXT", [](Ctx& c) { if (auto* i = SI(c)) retS(c, i->text()); }},
    {"SETTEXT", [](Ctx& c) { if (auto* i = SI(c)) { if (match(c, "S")) i->setText(S(c, 1)); else fail(c); } }},
    {"TOOLTIP", [](Ctx& c) { if (auto* i = SI(c)) retS(c, i->toolTip()); }},
    {"SETTOOLTIP", [](Ctx& c) { if (auto* i = SI(c)) { if (match(c, "S")) i->setToolTip(S(c, 1)); else fail(c); } }},
    {"SETICON", [](Ctx& c) { if (auto* i = SI(c)) { if (match(c, "QIcon")) i->setIcon(V<QIcon>(c, 1)); else fail(c); } }},
    {"SETEDITABLE", [](Ctx& c) { if (auto* i = SI(c)) { if (match(c, "L")) i->setEditable(L(c, 1)); else fail(c); } }},
    {"ISEDITABLE", [](Ctx& c) { if (auto* i = SI(c)) retL(c, i->isEditable()); }},
    {"SETCHECKABLE", [](Ctx& c) { if (auto* i = SI(c)) { if (match(c, "L")) i->setCheckable(L(c, 1)); else fail(c); } }},
    {"SETDATA", [](Ctx& c) { if (auto* i = SI(c)) { if (match(c, "X,?N")) { if (has(c, 2)) i->setData(toVariant(c.arg(1)), I(c, 2)); else i->setData(toVariant(c.arg(1))); } else fail(c); } }},
    {"DATA", [](Ctx& c) { if (auto* i = SI(c)) { if (match(c, "?N")) c.ret(fromVariant(has(c, 1) ? i->data(I(c, 1)) : i->data())); else fail(c); } }},
    {"ROW", [](Ctx& c) { if (auto* i = SI(c)) retI(c, i->row()); }},
    {"COLUMN", [](Ctx& c) { if (auto* i = SI(c)) retI(c, i->column()); }},
    {"ROWCOUNT", [](Ctx& c) { if (auto* i = SI(c)) retI(c, i->rowCount()); }},
    {"COLUMNCOUNT", [](Ctx& c) { if (auto* i = SI(c)) retI(c, i->columnCount()); }},
    {"HASCHILDREN", [](Ctx& c) { if (auto* i = SI(c)) retL(c, i->hasChildren()); }},
    {"CHILD", [](Ctx& c) {
       if (auto* i = SI(c)) {
         if (!match(c, "N,?N")) return fail(c);
         // The column defaults to 0. A missing child gives an empty value, because wrapItem
         // returns one for null, and a found child is tied to the parent's model.
         QStandardItem* ch = i->child(I(c, 1), has(c, 2) ? I(c, 2) : 0);
         c.ret(wrapItem(ch, kStdItem, modelOf(i)));
       }
     }},
    {"APPENDROW", [](Ctx& c) {
       if (auto* i = SI(c)) {
         if (!match(c, "QStandardItem")) return fail(c);
         QStandardItem* ch = itemAs<QStandardItem>(c.arg(1), kStdItem);
         // itemAs yields null when the argument's item is no longer reachable, and deadError is
         // reported instead of appending.
         if (!ch) return deadError(c);
         i->appendRow(ch);
         giveToParent(c.arg(1), i);
       }
     }},
    {"SETCHILD", [](Ctx& c) {
       if (auto* i = SI(c)) {
         if (!match(c, "N,N,QStandardItem")) return fail(c);
         QStandardItem* ch = itemAs<QStandardItem>(c.arg(3), kStdItem);
         if (!ch) return deadError(c);
         // The item is placed at the given row and column, and its ownership then moves to the
         // parent in the same way as in APPENDROW.
         i->setChild(I(c, 1), I(c, 2), ch);
         giveToParent(c.arg(3), i);
       }
     }},
    {"CHECKSTATE", [](Ctx& c) { if (auto* i = SI(c)) retI(c, (int)i->checkState()); }},
    {"SETCHECKSTATE", [](Ctx& c) { if (auto* i = SI(c)) { if (match(c, "N")) i->setCheckState(Qt::CheckState(I(c, 1))); else fail(c); } }},
    {"SETTEXTALIGNMENT", [](Ctx& c) { if (auto* i = SI(c)) { if (match(c, "N")) i->setTextAlignment(Qt::Alignment(I(c, 1))); else fail(c); } }},
    {"MODEL", [](Ctx& c) { if (auto* i = SI(c)) retO(c, i->model()); }},
};

// Items are registered without a meta-object, so metaResolver returns nothing for messages outside
// these tables. The last field ties each class to the itemClass slot that wrapItem creates its
// objects from.
const ClassDef kItemClasses[] = {
    {"QListWidgetItem", nullptr, Kind::Item, nullptr, newListItem, XB_METHODS(kListItemMethods), &itemClass(kListItem)},
    {"QTableWidgetItem", nullptr, Kind::Item, nullptr, newTableItem, XB_METHODS(kTableItemMethods), &itemClass(kTableItem)},
    {"QStandardItem", nullptr, Kind::Item, nullptr, newStdItem, XB_METHODS(kStdItemMethods), &itemClass(kStdItem)},
};
XB_QT_CLASSES(kItemClasses);

}  // namespace

}  // namespace xb::qt
