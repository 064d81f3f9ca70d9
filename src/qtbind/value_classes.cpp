// Value classes: script objects that own one Qt value (QColor, QFont, QSize,
// QPixmap, QIcon, QPalette, QVariant, QStringList...), and the reflection
// classes QMetaObject and QMetaProperty. Constructor calls whose arguments fit
// no form give the default value, as the widget constructors do.
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QMetaProperty>
#include <QPalette>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include "qtbind/binding.h"

// Binds self to the value boxed in the receiver. When selfBox finds no box of type T, the method
// returns without setting any result.
#define SELFV(T)                \
  T* self = selfBox<T>(c);      \
  if (!self) return;

namespace xb::qt {

namespace {

using MetaObjectPtr = const QMetaObject*;
// Holds no state. It only gives QStandardPaths a box type, since all of its methods are static
// calls on Qt.
struct StandardPaths {};

// ---- QColor ------------------------------------------------------------------

// A single number up to 24 names one of Qt's global colours; above that it is
// red * 65536 + green * 256 + blue.
QColor colorFromNumber(int64_t n) {
  // Example: 16744448 is 255 * 65536 + 128 * 256 + 0, which gives red 255, green 128 and blue 0.
  // The cast keeps the low 32 bits, and QColor built from a QRgb is always opaque, whatever the
  // top byte holds.
  if (n > 24) return QColor(QRgb((uint32_t)n));
  if (n >= 0 && n <= Qt::transparent) return QColor(Qt::GlobalColor(n));
  // A negative number gives an invalid QColor, for which ISVALID returns false.
  return QColor();
}

// Three or four numbers are red, green, blue and an optional alpha, each 0 to 255. A string is a
// colour name or "#rrggbb"-style text that Qt parses; text it can't parse leaves the colour
// invalid.
void newColor(Ctx& c) {
  ensureApp();
  QColor col;
  if (matchExact(c, "N")) col = colorFromNumber(c.arg(1).asInt());
  else if (matchExact(c, "N,N,N")) col = QColor(I(c, 1), I(c, 2), I(c, 3));
  else if (matchExact(c, "N,N,N,N")) col = QColor(I(c, 1), I(c, 2), I(c, 3), I(c, 4));
  else if (matchExact(c, "S")) col = QColor(S(c, 1));
  else if (matchExact(c, "QColor")) col = V<QColor>(c, 1);
  retV(c, col);
}

// RGB and RGBA return the packed 32-bit value. For orange (255, 128, 0) RGB gives 4294934528, with
// an opaque top byte, and that number passed back to the constructor yields the same colour. The
// LIGHTER and DARKER defaults are percentages: 150 brightens by half and 200 halves the
// brightness.
const MethodDef kColorMethods[] = {
    {"RED", [](Ctx& c) { SELFV(QColor) retI(c, self->red()); }},
    {"GREEN", [](Ctx& c) { SELFV(QColor) retI(c, self->green()); }},
    {"BLUE", [](Ctx& c) { SELFV(QColor) retI(c, self->blue()); }},
    {"ALPHA", [](Ctx& c) { SELFV(QColor) retI(c, self->alpha()); }},
    {"SETRED", [](Ctx& c) { SELFV(QColor) if (match(c, "N")) self->setRed(I(c, 1)); else fail(c); }},
    {"SETGREEN", [](Ctx& c) { SELFV(QColor) if (match(c, "N")) self->setGreen(I(c, 1)); else fail(c); }},
    {"SETBLUE", [](Ctx& c) { SELFV(QColor) if (match(c, "N")) self->setBlue(I(c, 1)); else fail(c); }},
    {"SETALPHA", [](Ctx& c) { SELFV(QColor) if (match(c, "N")) self->setAlpha(I(c, 1)); else fail(c); }},
    {"SETRGB", [](Ctx& c) {
       // With three numbers, alpha defaults to 255, which is opaque. A single number is unpacked
       // like the constructor's, and setRgb then makes the colour opaque.
       SELFV(QColor)
       if (match(c, "N,N,N,?N")) self->setRgb(I(c, 1), I(c, 2), I(c, 3), has(c, 4) ? I(c, 4) : 255);
       else if (match(c, "N")) self->setRgb(QRgb((uint32_t)c.arg(1).asInt()));
       else fail(c);
     }},
    {"SETNAMEDCOLOR", [](Ctx& c) { SELFV(QColor) if (match(c, "S")) self->setNamedColor(S(c, 1)); else fail(c); }},
    {"RGB", [](Ctx& c) { SELFV(QColor) retI(c, (int64_t)self->rgb()); }},
    {"RGBA", [](Ctx& c) { SELFV(QColor) retI(c, (int64_t)self->rgba()); }},
    {"NAME", [](Ctx& c) { SELFV(QColor) retS(c, self->name()); }},
    {"ISVALID", [](Ctx& c) { SELFV(QColor) retL(c, self->isValid()); }},
    {"LIGHTER", [](Ctx& c) { SELFV(QColor) retV(c, self->lighter(has(c, 1) ? I(c, 1) : 150)); }},
    {"DARKER", [](Ctx& c) { SELFV(QColor) retV(c, self->darker(has(c, 1) ? I(c, 1) : 200)); }},
};

// ---- QFont ---------------------------------------------------------------------

void newFont(Ctx& c) {
  ensureApp();
  QFont f;
  // The forms follow QFont's own constructors: family, then point size, weight and whether the
  // font is italic.
  if (matchExact(c, "S")) f = QFont(S(c, 1));
  else if (matchExact(c, "S,N")) f = QFont(S(c, 1), I(c, 2));
  else if (matchExact(c, "S,N,N")) f = QFont(S(c, 1), I(c, 2), I(c, 3));
  else if (matchExact(c, "S,N,N,L")) f = QFont(S(c, 1), I(c, 2), I(c, 3), L(c, 4));
  else if (matchExact(c, "QFont")) f = V<QFont>(c, 1);
  retV(c, f);
}

// SETPOINTSIZEF keeps fractional sizes such as 10.5. POINTSIZE returns -1 when the font was sized
// in pixels, and PIXELSIZE returns -1 when it was sized in points. FROMSTRING returns whether Qt
// could parse the text, such as text that TOSTRING produced.
const MethodDef kFontMethods[] = {
    {"SETFAMILY", [](Ctx& c) { SELFV(QFont) if (match(c, "S")) self->setFamily(S(c, 1)); else fail(c); }},
    {"FAMILY", [](Ctx& c) { SELFV(QFont) retS(c, self->family()); }},
    {"SETPOINTSIZE", [](Ctx& c) { SELFV(QFont) if (match(c, "N")) self->setPointSize(I(c, 1)); else fail(c); }},
    {"POINTSIZE", [](Ctx& c) { SELFV(QFont) retI(c, self->pointSize()); }},
    {"SETPOINTSIZEF", [](Ctx& c) { SELFV(QFont) if (match(c, "N")) self->setPointSizeF(D(c, 1)); else fail(c); }},
    {"POINTSIZEF", [](Ctx& c) { SELFV(QFont) retD(c, self->pointSizeF()); }},
    {"SETPIXELSIZE", [](Ctx& c) { SELFV(QFont) if (match(c, "N")) self->setPixelSize(I(c, 1)); else fail(c); }},
    {"PIXELSIZE", [](Ctx& c) { SELFV(QFont) retI(c, self->pixelSize()); }},
    {"SETFIXEDPITCH", [](Ctx& c) { SELFV(QFont) if (match(c, "L")) self->setFixedPitch(L(c, 1)); else fail(c); }},
    {"FIXEDPITCH", [](Ctx& c) { SELFV(QFont) retL(c, self->fixedPitch()); }},
    {"SETBOLD", [](Ctx& c) { SELFV(QFont) if (match(c, "L")) self->setBold(L(c, 1)); else fail(c); }},
    {"BOLD", [](Ctx& c) { SELFV(QFont) retL(c, self->bold()); }},
    {"SETITALIC", [](Ctx& c) { SELFV(QFont) if (match(c, "L")) self->setItalic(L(c, 1)); else fail(c); }},
    {"ITALIC", [](Ctx& c) { SELFV(QFont) retL(c, self->italic()); }},
    {"SETUNDERLINE", [](Ctx& c) { SELFV(QFont) if (match(c, "L")) self->setUnderline(L(c, 1)); else fail(c); }},
    {"UNDERLINE", [](Ctx& c) { SELFV(QFont) retL(c, self->underline()); }},
    {"SETSTRIKEOUT", [](Ctx& c) { SELFV(QFont) if (match(c, "L")) self->setStrikeOut(L(c, 1)); else fail(c); }},
    {"SETWEIGHT", [](Ctx& c) { SELFV(QFont) if (match(c, "N")) self->setWeight(I(c, 1)); else fail(c); }},
    {"WEIGHT", [](Ctx& c) { SELFV(QFont) retI(c, self->weight()); }},
    {"SETSTYLEHINT", [](Ctx& c) { SELFV(QFont) if (match(c, "N")) self->setStyleHint(QFont::StyleHint(I(c, 1))); else fail(c); }},
    {"TOSTRING", [](Ctx& c) { SELFV(QFont) retS(c, self->toString()); }},
    {"FROMSTRING", [](Ctx& c) { SELFV(QFont) if (match(c, "S")) retL(c, self->fromString(S(c, 1))); else fail(c); }},
    {"EXACTMATCH", [](Ctx& c) { SELFV(QFont) retL(c, self->exactMatch()); }},
};

// ---- QFontMetrics ----------------------------------------------------------------

void newFontMetrics(Ctx& c) {
  ensureApp();
  if (matchExact(c, "QFont")) retV(c, QFontMetrics(V<QFont>(c, 1)));
  else retV(c, QFontMetrics(QFont()));
}

// WIDTH and HORIZONTALADVANCE make the same call and return the advance of the text in pixels.
// BOUNDINGRECT returns a QRect whose top can lie above zero, because it is measured from the
// baseline.
const MethodDef kFontMetricsMethods[] = {
    {"WIDTH", [](Ctx& c) { SELFV(QFontMetrics) if (match(c, "S")) retI(c, self->horizontalAdvance(S(c, 1))); else fail(c); }},
    {"HORIZONTALADVANCE", [](Ctx& c) { SELFV(QFontMetrics) if (match(c, "S")) retI(c, self->horizontalAdvance(S(c, 1))); else fail(c); }},
    {"HEIGHT", [](Ctx& c) { SELFV(QFontMetrics) retI(c, self->height()); }},
    {"ASCENT", [](Ctx& c) { SELFV(QFontMetrics) retI(c, self->ascent()); }},
    {"DESCENT", [](Ctx& c) { SELFV(QFontMetrics) retI(c, self->descent()); }},
    {"LINESPACING", [](Ctx& c) { SELFV(QFontMetrics) retI(c, self->lineSpacing()); }},
    {"AVERAGECHARWIDTH", [](Ctx& c) { SELFV(QFontMetrics) retI(c, self->averageCharWidth()); }},
    {"MAXWIDTH", [](Ctx& c) { SELFV(QFontMetrics) retI(c, self->maxWidth()); }},
    {"BOUNDINGRECT", [](Ctx& c) { SELFV(QFontMetrics) if (match(c, "S")) retV(c, self->boundingRect(S(c, 1))); else fail(c); }},
};

// ---- QPixmap, QIcon ---------------------------------------------------------------

void newPixmap(Ctx& c) {
  ensureApp();
  QPixmap p;
  // A string is an image file that Qt loads; a failed load leaves a null pixmap, which ISNULL
  // reports. Two numbers or a QSize give a pixmap of that size with undefined content, so FILL it
  // before use.
  if (matchExact(c, "S")) p = QPixmap(S(c, 1));
  else if (matchExact(c, "N,N")) p = QPixmap(I(c, 1), I(c, 2));
  else if (matchExact(c, "QSize")) p = QPixmap(V<QSize>(c, 1));
  else if (matchExact(c, "QPixmap")) p = V<QPixmap>(c, 1);
  retV(c, p);
}

// FILL without an argument paints the whole pixmap white. LOAD and SAVE return whether Qt managed
// to read or write the file.
const MethodDef kPixmapMethods[] = {
    {"LOAD", [](Ctx& c) { SELFV(QPixmap) if (match(c, "S")) retL(c, self->load(S(c, 1))); else fail(c); }},
    {"SAVE", [](Ctx& c) { SELFV(QPixmap) if (match(c, "S")) retL(c, self->save(S(c, 1))); else fail(c); }},
    {"ISNULL", [](Ctx& c) { SELFV(QPixmap) retL(c, self->isNull()); }},
    {"WIDTH", [](Ctx& c) { SELFV(QPixmap) retI(c, self->width()); }},
    {"HEIGHT", [](Ctx& c) { SELFV(QPixmap) retI(c, self->height()); }},
    {"SIZE", [](Ctx& c) { SELFV(QPixmap) retV(c, self->size()); }},
    {"FILL", [](Ctx& c) { SELFV(QPixmap) if (match(c, "?QColor")) self->fill(has(c, 1) ? V<QColor>(c, 1) : QColor(Qt::white)); else fail(c); }},
    {"SCALED", [](Ctx& c) {
       // The optional third and fourth numbers are Qt::AspectRatioMode and Qt::TransformationMode.
       // Both default to 0, meaning IgnoreAspectRatio and FastTransformation. The result is a new
       // pixmap, and self is left unchanged.
       SELFV(QPixmap)
       if (match(c, "N,N,?N,?N"))
         retV(c, self->scaled(I(c, 1), I(c, 2), Qt::AspectRatioMode(has(c, 3) ? I(c, 3) : 0),
                              Qt::TransformationMode(has(c, 4) ? I(c, 4) : 0)));
       else fail(c);
     }},
};

void newIcon(Ctx& c) {
  ensureApp();
  QIcon i;
  // A string is a file or resource path. Qt loads icon files lazily, so a bad path is not reported
  // here.
  if (matchExact(c, "S")) i = QIcon(S(c, 1));
  else if (matchExact(c, "QPixmap")) i = QIcon(V<QPixmap>(c, 1));
  else if (matchExact(c, "QIcon")) i = V<QIcon>(c, 1);
  retV(c, i);
}

const MethodDef kIconMethods[] = {
    {"ISNULL", [](Ctx& c) { SELFV(QIcon) retL(c, self->isNull()); }},
    {"ADDFILE", [](Ctx& c) { SELFV(QIcon) if (match(c, "S")) self->addFile(S(c, 1)); else fail(c); }},
    {"ADDPIXMAP", [](Ctx& c) { SELFV(QIcon) if (match(c, "QPixmap")) self->addPixmap(V<QPixmap>(c, 1)); else fail(c); }},
    {"PIXMAP", [](Ctx& c) {
       // Two numbers are width and height, and a single number is a square extent. Each form
       // returns a new QPixmap.
       SELFV(QIcon)
       if (match(c, "N,N")) retV(c, self->pixmap(I(c, 1), I(c, 2)));
       else if (match(c, "QSize")) retV(c, self->pixmap(V<QSize>(c, 1)));
       else if (match(c, "N")) retV(c, self->pixmap(I(c, 1)));
       else fail(c);
     }},
    {"NAME", [](Ctx& c) { SELFV(QIcon) retS(c, self->name()); }},
};

// ---- QSize, QPoint, QRect ------------------------------------------------------------

void newSize(Ctx& c) {
  if (matchExact(c, "N,N")) retV(c, QSize(I(c, 1), I(c, 2)));
  else retV(c, QSize());
}
// A default QSize is -1 by -1, so ISVALID returns false for it. ISEMPTY is true when either side
// is below 1.
const MethodDef kSizeMethods[] = {
    {"WIDTH", [](Ctx& c) { SELFV(QSize) retI(c, self->width()); }},
    {"HEIGHT", [](Ctx& c) { SELFV(QSize) retI(c, self->height()); }},
    {"SETWIDTH", [](Ctx& c) { SELFV(QSize) if (match(c, "N")) self->setWidth(I(c, 1)); else fail(c); }},
    {"SETHEIGHT", [](Ctx& c) { SELFV(QSize) if (match(c, "N")) self->setHeight(I(c, 1)); else fail(c); }},
    {"ISVALID", [](Ctx& c) { SELFV(QSize) retL(c, self->isValid()); }},
    {"ISEMPTY", [](Ctx& c) { SELFV(QSize) retL(c, self->isEmpty()); }},
};

void newPoint(Ctx& c) {
  if (matchExact(c, "N,N")) retV(c, QPoint(I(c, 1), I(c, 2)));
  else retV(c, QPoint());
}
// ISNULL is true only when both x and y are 0.
const MethodDef kPointMethods[] = {
    {"X", [](Ctx& c) { SELFV(QPoint) retI(c, self->x()); }},
    {"Y", [](Ctx& c) { SELFV(QPoint) retI(c, self->y()); }},
    {"SETX", [](Ctx& c) { SELFV(QPoint) if (match(c, "N")) self->setX(I(c, 1)); else fail(c); }},
    {"SETY", [](Ctx& c) { SELFV(QPoint) if (match(c, "N")) self->setY(I(c, 1)); else fail(c); }},
    {"ISNULL", [](Ctx& c) { SELFV(QPoint) retL(c, self->isNull()); }},
};

void newRect(Ctx& c) {
  // The four numbers are x, y, width and height, in that order.
  if (matchExact(c, "N,N,N,N")) retV(c, QRect(I(c, 1), I(c, 2), I(c, 3), I(c, 4)));
  else if (matchExact(c, "QPoint,QSize")) retV(c, QRect(V<QPoint>(c, 1), V<QSize>(c, 2)));
  else retV(c, QRect());
}
// RIGHT and BOTTOM follow Qt's rule of left + width - 1. For example, a rect at x 10 with width 5
// has RIGHT 14, and CENTER gives (10 + 14) / 2 = 12 on that axis.
const MethodDef kRectMethods[] = {
    {"X", [](Ctx& c) { SELFV(QRect) retI(c, self->x()); }},
    {"Y", [](Ctx& c) { SELFV(QRect) retI(c, self->y()); }},
    {"WIDTH", [](Ctx& c) { SELFV(QRect) retI(c, self->width()); }},
    {"HEIGHT", [](Ctx& c) { SELFV(QRect) retI(c, self->height()); }},
    {"LEFT", [](Ctx& c) { SELFV(QRect) retI(c, self->left()); }},
    {"TOP", [](Ctx& c) { SELFV(QRect) retI(c, self->top()); }},
    {"RIGHT", [](Ctx& c) { SELFV(QRect) retI(c, self->right()); }},
    {"BOTTOM", [](Ctx& c) { SELFV(QRect) retI(c, self->bottom()); }},
    {"SIZE", [](Ctx& c) { SELFV(QRect) retV(c, self->size()); }},
    {"TOPLEFT", [](Ctx& c) { SELFV(QRect) retV(c, self->topLeft()); }},
    {"CENTER", [](Ctx& c) { SELFV(QRect) retV(c, self->center()); }},
    {"ISVALID", [](Ctx& c) { SELFV(QRect) retL(c, self->isValid()); }},
    {"CONTAINS", [](Ctx& c) {
       // The point is given either as two numbers or as a QPoint. Points on the edge count as
       // inside.
       SELFV(QRect)
       if (match(c, "N,N")) retL(c, self->contains(I(c, 1), I(c, 2)));
       else if (match(c, "QPoint")) retL(c, self->contains(V<QPoint>(c, 1)));
       else fail(c);
     }},
    {"SETRECT", [](Ctx& c) { SELFV(QRect) if (match(c, "N,N,N,N")) self->setRect(I(c, 1), I(c, 2), I(c, 3), I(c, 4)); else fail(c); }},
    {"SETWIDTH", [](Ctx& c) { SELFV(QRect) if (match(c, "N")) self->setWidth(I(c, 1)); else fail(c); }},
    {"SETHEIGHT", [](Ctx& c) { SELFV(QRect) if (match(c, "N")) self->setHeight(I(c, 1)); else fail(c); }},
};

// ---- QPalette --------------------------------------------------------------------------

void newPalette(Ctx& c) {
  ensureApp();
  // From a single colour, Qt takes it as the button colour and derives the other roles of the
  // palette from it.
  if (matchExact(c, "QColor")) retV(c, QPalette(V<QColor>(c, 1)));
  else if (matchExact(c, "QPalette")) retV(c, V<QPalette>(c, 1));
  else retV(c, QPalette());
}
const MethodDef kPaletteMethods[] = {
    {"SETCOLOR", [](Ctx& c) {
       // The numbers are QPalette::ColorRole values, preceded by a QPalette::ColorGroup in the
       // three-argument form. The two-argument form sets the role in every colour group.
       SELFV(QPalette)
       if (match(c, "N,QColor")) self->setColor(QPalette::ColorRole(I(c, 1)), V<QColor>(c, 2));
       else if (match(c, "N,N,QColor"))
         self->setColor(QPalette::ColorGroup(I(c, 1)), QPalette::ColorRole(I(c, 2)), V<QColor>(c, 3));
       else fail(c);
     }},
    {"COLOR", [](Ctx& c) {
       // Without a group, the palette's current colour group is read, which SETCURRENTCOLORGROUP
       // changes.
       SELFV(QPalette)
       if (match(c, "N")) retV(c, self->color(QPalette::ColorRole(I(c, 1))));
       else if (match(c, "N,N")) retV(c, self->color(QPalette::ColorGroup(I(c, 1)), QPalette::ColorRole(I(c, 2))));
       else fail(c);
     }},
    {"SETBRUSH", [](Ctx& c) {
       // Only a solid colour can be given here, wrapped in a QBrush.
       SELFV(QPalette)
       if (match(c, "N,QColor")) self->setBrush(QPalette::ColorRole(I(c, 1)), QBrush(V<QColor>(c, 2)));
       else fail(c);
     }},
    {"SETCURRENTCOLORGROUP", [](Ctx& c) { SELFV(QPalette) if (match(c, "N")) self->setCurrentColorGroup(QPalette::ColorGroup(I(c, 1))); else fail(c); }},
};

// ---- QUrl --------------------------------------------------------------------------------

void newUrl(Ctx& c) {
  if (matchExact(c, "S")) retV(c, QUrl(S(c, 1)));
  else if (matchExact(c, "QUrl")) retV(c, V<QUrl>(c, 1));
  else retV(c, QUrl());
}
// PORT returns -1 when the URL names no port. TOLOCALFILE returns an empty string unless the URL
// has the file scheme.
const MethodDef kUrlMethods[] = {
    {"TOSTRING", [](Ctx& c) { SELFV(QUrl) retS(c, self->toString()); }},
    {"URL", [](Ctx& c) { SELFV(QUrl) retS(c, self->url()); }},
    {"SETURL", [](Ctx& c) { SELFV(QUrl) if (match(c, "S")) self->setUrl(S(c, 1)); else fail(c); }},
    {"ISVALID", [](Ctx& c) { SELFV(QUrl) retL(c, self->isValid()); }},
    {"ISEMPTY", [](Ctx& c) { SELFV(QUrl) retL(c, self->isEmpty()); }},
    {"SCHEME", [](Ctx& c) { SELFV(QUrl) retS(c, self->scheme()); }},
    {"HOST", [](Ctx& c) { SELFV(QUrl) retS(c, self->host()); }},
    {"PORT", [](Ctx& c) { SELFV(QUrl) retI(c, self->port()); }},
    {"PATH", [](Ctx& c) { SELFV(QUrl) retS(c, self->path()); }},
    {"QUERY", [](Ctx& c) { SELFV(QUrl) retS(c, self->query()); }},
    {"FILENAME", [](Ctx& c) { SELFV(QUrl) retS(c, self->fileName()); }},
    {"TOLOCALFILE", [](Ctx& c) { SELFV(QUrl) retS(c, self->toLocalFile()); }},
    {"ISLOCALFILE", [](Ctx& c) { SELFV(QUrl) retL(c, self->isLocalFile()); }},
};

// ---- QStringList ---------------------------------------------------------------------------

void newStringList(Ctx& c) {
  // An engine array or another QStringList is taken as a whole. A single string gives a
  // one-element list.
  if (matchExact(c, "A") || matchExact(c, "QStringList")) retV(c, SL(c, 1));
  else if (matchExact(c, "S")) retV(c, QStringList(S(c, 1)));
  else retV(c, QStringList());
}
// SORT is case-sensitive. FIRST uses value(0), so an empty list gives an empty string, and LAST
// checks for emptiness for the same result.
const MethodDef kStringListMethods[] = {
    {"APPEND", [](Ctx& c) { SELFV(QStringList) if (match(c, "S")) self->append(S(c, 1)); else fail(c); }},
    {"AT", [](Ctx& c) {
       SELFV(QStringList)
       if (!match(c, "N")) return fail(c);
       int i = I(c, 1);
       // Indexes count from 0. An index outside 0 to size - 1 raises the bound error instead of
       // reaching QStringList::at, which assumes a valid index.
       if (i < 0 || i >= self->size()) return substError(c, EG_BOUND, 1132);
       retS(c, self->at(i));
     }},
    {"VALUE", [](Ctx& c) {
       // value() returns an empty string, or the given default, for any index outside the list.
       SELFV(QStringList)
       if (match(c, "N")) retS(c, self->value(I(c, 1)));
       else if (match(c, "N,S")) retS(c, self->value(I(c, 1), S(c, 2)));
       else fail(c);
     }},
    {"SIZE", [](Ctx& c) { SELFV(QStringList) retI(c, self->size()); }},
    {"COUNT", [](Ctx& c) { SELFV(QStringList) retI(c, self->size()); }},
    {"LENGTH", [](Ctx& c) { SELFV(QStringList) retI(c, self->size()); }},
    {"ISEMPTY", [](Ctx& c) { SELFV(QStringList) retL(c, self->isEmpty()); }},
    {"JOIN", [](Ctx& c) { SELFV(QStringList) if (match(c, "S")) retS(c, self->join(S(c, 1))); else fail(c); }},
    {"CONTAINS", [](Ctx& c) { SELFV(QStringList) if (match(c, "S")) retL(c, self->contains(S(c, 1))); else fail(c); }},
    {"INDEXOF", [](Ctx& c) { SELFV(QStringList) if (match(c, "S")) retI(c, self->indexOf(S(c, 1))); else fail(c); }},
    {"REMOVEAT", [](Ctx& c) {
       SELFV(QStringList)
       if (!match(c, "N")) return fail(c);
       // An index outside the list is ignored without an error, unlike AT.
       if (I(c, 1) >= 0 && I(c, 1) < self->size()) self->removeAt(I(c, 1));
     }},
    {"INSERT", [](Ctx& c) { SELFV(QStringList) if (match(c, "N,S")) self->insert(I(c, 1), S(c, 2)); else fail(c); }},
    {"CLEAR", [](Ctx& c) { SELFV(QStringList) self->clear(); }},
    {"SORT", [](Ctx& c) { SELFV(QStringList) self->sort(); }},
    {"FIRST", [](Ctx& c) { SELFV(QStringList) retS(c, self->value(0)); }},
    {"LAST", [](Ctx& c) { SELFV(QStringList) retS(c, self->isEmpty() ? QString() : self->last()); }},
    {"TOARRAY", [](Ctx& c) {
       SELFV(QStringList)
       Value a = newArray(self->size());
       for (int i = 0; i < self->size(); ++i) arr(a)->items[i] = Value::string(fromQString(self->at(i)));
       c.ret(a);
     }},
};

// ---- QVariant ----------------------------------------------------------------------------------

void newVariant(Ctx& c) {
  // Exactly one argument is converted with toVariant. No arguments or several give an invalid
  // QVariant.
  if (c.argc() == 1) retV(c, toVariant(c.arg(1)));
  else retV(c, QVariant());
}
// TYPE and USERTYPE return Qt type ids, and CANCONVERT takes such an id. VALUE turns the held
// value back into a script value through fromVariant. TYPENAME returns an empty string for an
// invalid variant, which has no type name.
const MethodDef kVariantMethods[] = {
    {"TOSTRING", [](Ctx& c) { SELFV(QVariant) retS(c, self->toString()); }},
    {"TOINT", [](Ctx& c) { SELFV(QVariant) retI(c, self->toInt()); }},
    {"TOLONGLONG", [](Ctx& c) { SELFV(QVariant) retI(c, self->toLongLong()); }},
    {"TODOUBLE", [](Ctx& c) { SELFV(QVariant) retD(c, self->toDouble()); }},
    {"TOBOOL", [](Ctx& c) { SELFV(QVariant) retL(c, self->toBool()); }},
    {"TOSTRINGLIST", [](Ctx& c) { SELFV(QVariant) retV(c, self->toStringList()); }},
    {"ISVALID", [](Ctx& c) { SELFV(QVariant) retL(c, self->isValid()); }},
    {"ISNULL", [](Ctx& c) { SELFV(QVariant) retL(c, self->isNull()); }},
    {"TYPENAME", [](Ctx& c) { SELFV(QVariant) retS(c, QString::fromLatin1(self->typeName() ? self->typeName() : "")); }},
    {"TYPE", [](Ctx& c) { SELFV(QVariant) retI(c, (int)self->type()); }},
    {"USERTYPE", [](Ctx& c) { SELFV(QVariant) retI(c, self->userType()); }},
    {"VALUE", [](Ctx& c) { SELFV(QVariant) c.ret(fromVariant(*self)); }},
    {"SETVALUE", [](Ctx& c) { SELFV(QVariant) *self = toVariant(c.arg(1)); }},
    {"CANCONVERT", [](Ctx& c) { SELFV(QVariant) if (match(c, "N")) retL(c, self->canConvert(I(c, 1))); else fail(c); }},
};

// ---- QMetaObject, QMetaProperty ------------------------------------------------------------------

void newMetaObject(Ctx& c) {
  // A wrapped live object gives its most derived meta-object, so CLASSNAME names the object's
  // actual class. Any other argument, or none, gives QObject's meta-object.
  if (QObject* o = objectOf(c.arg(1))) retV<MetaObjectPtr>(c, o->metaObject());
  else retV<MetaObjectPtr>(c, &QObject::staticMetaObject);
}
const MethodDef kMetaObjectMethods[] = {
    {"CLASSNAME", [](Ctx& c) { SELFV(MetaObjectPtr) retS(c, QString::fromLatin1((*self)->className())); }},
    {"PROPERTYCOUNT", [](Ctx& c) { SELFV(MetaObjectPtr) retI(c, (*self)->propertyCount()); }},
    {"PROPERTYOFFSET", [](Ctx& c) { SELFV(MetaObjectPtr) retI(c, (*self)->propertyOffset()); }},
    {"METHODCOUNT", [](Ctx& c) { SELFV(MetaObjectPtr) retI(c, (*self)->methodCount()); }},
    {"METHODOFFSET", [](Ctx& c) { SELFV(MetaObjectPtr) retI(c, (*self)->methodOffset()); }},
    {"PROPERTY", [](Ctx& c) {
       SELFV(MetaObjectPtr)
       if (!match(c, "N")) return fail(c);
       // Property indexes start at 0 with those inherited from QObject, and PROPERTYOFFSET marks
       // where the class's own begin. An index outside 0 to PROPERTYCOUNT - 1 gives an invalid
       // QMetaProperty.
       retV(c, (*self)->property(I(c, 1)));
     }},
    {"INDEXOFPROPERTY", [](Ctx& c) {
       // The name's bytes are passed as they are. The result is -1 when the class has no property
       // of that name.
       SELFV(MetaObjectPtr)
       if (match(c, "S")) retI(c, (*self)->indexOfProperty(c.arg(1).str().c_str()));
       else fail(c);
     }},
    {"METHOD", [](Ctx& c) {
       SELFV(MetaObjectPtr)
       if (!match(c, "N")) return fail(c);
       QMetaMethod m = (*self)->method(I(c, 1));
       // The signature is the method name with its parameter types, for example "clicked(bool)".
       retS(c, QString::fromLatin1(m.methodSignature()));
     }},
    {"SUPERCLASS", [](Ctx& c) {
       // QObject's meta-object has no superclass, so for it the method sets no result.
       SELFV(MetaObjectPtr)
       if (const QMetaObject* s = (*self)->superClass()) retV<MetaObjectPtr>(c, s);
     }},
    {"INHERITS", [](Ctx& c) {
       SELFV(MetaObjectPtr)
       if (!match(c, "S")) return fail(c);
       bool r = false;
       // Walks from the class up through superClass until a name matches or the chain ends. The
       // comparison ignores case, so "qwidget" matches a QPushButton's meta-object by way of
       // QAbstractButton and QWidget.
       for (const QMetaObject* m = *self; m && !r; m = m->superClass())
         r = QByteArray(m->className()).compare(QByteArray(c.arg(1).str().c_str()), Qt::CaseInsensitive) == 0;
       retL(c, r);
     }},
};

const MethodDef kMetaPropertyMethods[] = {
    {"NAME", [](Ctx& c) { SELFV(QMetaProperty) retS(c, QString::fromLatin1(self->name())); }},
    {"TYPENAME", [](Ctx& c) { SELFV(QMetaProperty) retS(c, QString::fromLatin1(self->typeName() ? self->typeName() : "")); }},
    {"TYPE", [](Ctx& c) { SELFV(QMetaProperty) retI(c, (int)self->type()); }},
    {"USERTYPE", [](Ctx& c) { SELFV(QMetaProperty) retI(c, self->userType()); }},
    {"ISVALID", [](Ctx& c) { SELFV(QMetaProperty) retL(c, self->isValid()); }},
    {"ISREADABLE", [](Ctx& c) { SELFV(QMetaProperty) retL(c, self->isReadable()); }},
    {"ISWRITABLE", [](Ctx& c) { SELFV(QMetaProperty) retL(c, self->isWritable()); }},
    {"ISENUMTYPE", [](Ctx& c) { SELFV(QMetaProperty) retL(c, self->isEnumType()); }},
    {"ISFLAGTYPE", [](Ctx& c) { SELFV(QMetaProperty) retL(c, self->isFlagType()); }},
    {"READ", [](Ctx& c) {
       // The first argument must be a wrapped object whose Qt object still lives. objectOf returns
       // nullptr for anything else, and the call then fails.
       SELFV(QMetaProperty)
       QObject* o = objectOf(c.arg(1));
       if (!o) return fail(c);
       retV(c, self->read(o));
     }},
    {"WRITE", [](Ctx& c) {
       SELFV(QMetaProperty)
       QObject* o = objectOf(c.arg(1));
       if (!o || c.argc() < 2) return fail(c);
       // Returns Qt's own result, which is false when the property can't be written or the value
       // can't be converted to its type.
       retL(c, self->write(o, toVariant(c.arg(2))));
     }},
};

// ---- QStandardPaths ----------------------------------------------------------------------------------

void newStandardPaths(Ctx& c) { retV(c, StandardPaths{}); }
// None of these methods uses SELFV, because each is a static Qt call and the receiver only routes
// it. The numbers are QStandardPaths::StandardLocation values.
const MethodDef kStandardPathsMethods[] = {
    {"STANDARDLOCATIONS", [](Ctx& c) {
       if (!match(c, "N")) return fail(c);
       retV(c, QStandardPaths::standardLocations(QStandardPaths::StandardLocation(I(c, 1))));
     }},
    {"WRITABLELOCATION", [](Ctx& c) {
       if (!match(c, "N")) return fail(c);
       // The result is an empty string when no location of that kind is writable.
       retS(c, QStandardPaths::writableLocation(QStandardPaths::StandardLocation(I(c, 1))));
     }},
    {"DISPLAYNAME", [](Ctx& c) {
       if (!match(c, "N")) return fail(c);
       retS(c, QStandardPaths::displayName(QStandardPaths::StandardLocation(I(c, 1))));
     }},
    {"FINDEXECUTABLE", [](Ctx& c) {
       if (!match(c, "S")) return fail(c);
       // The result is an empty string when no executable of that name is found in the search
       // path.
       retS(c, QStandardPaths::findExecutable(S(c, 1)));
     }},
};

// QMetaProperty has no constructor, so scripts obtain one from QMetaObject's PROPERTY. The
// QMetaObject box holds a pointer to a meta-object rather than a copy of it.
const ClassDef kValueClasses[] = {
    {"QColor", nullptr, Kind::Value, nullptr, newColor, XB_METHODS(kColorMethods), &boxClass<QColor>()},
    {"QFont", nullptr, Kind::Value, nullptr, newFont, XB_METHODS(kFontMethods), &boxClass<QFont>()},
    {"QFontMetrics", nullptr, Kind::Value, nullptr, newFontMetrics, XB_METHODS(kFontMetricsMethods), &boxClass<QFontMetrics>()},
    {"QPixmap", nullptr, Kind::Value, nullptr, newPixmap, XB_METHODS(kPixmapMethods), &boxClass<QPixmap>()},
    {"QIcon", nullptr, Kind::Value, nullptr, newIcon, XB_METHODS(kIconMethods), &boxClass<QIcon>()},
    {"QSize", nullptr, Kind::Value, nullptr, newSize, XB_METHODS(kSizeMethods), &boxClass<QSize>()},
    {"QPoint", nullptr, Kind::Value, nullptr, newPoint, XB_METHODS(kPointMethods), &boxClass<QPoint>()},
    {"QRect", nullptr, Kind::Value, nullptr, newRect, XB_METHODS(kRectMethods), &boxClass<QRect>()},
    {"QPalette", nullptr, Kind::Value, nullptr, newPalette, XB_METHODS(kPaletteMethods), &boxClass<QPalette>()},
    {"QUrl", nullptr, Kind::Value, nullptr, newUrl, XB_METHODS(kUrlMethods), &boxClass<QUrl>()},
    {"QStringList", nullptr, Kind::Value, nullptr, newStringList, XB_METHODS(kStringListMethods), &boxClass<QStringList>()},
    {"QVariant", nullptr, Kind::Value, nullptr, newVariant, XB_METHODS(kVariantMethods), &boxClass<QVariant>()},
    {"QMetaObject", nullptr, Kind::Value, nullptr, newMetaObject, XB_METHODS(kMetaObjectMethods), &boxClass<MetaObjectPtr>()},
    {"QMetaProperty", nullptr, Kind::Value, nullptr, nullptr, XB_METHODS(kMetaPropertyMethods), &boxClass<QMetaProperty>()},
    {"QStandardPaths", nullptr, Kind::Value, nullptr, newStandardPaths, XB_METHODS(kStandardPathsMethods), &boxClass<StandardPaths>()},
};
XB_QT_CLASSES(kValueClasses);

}  // namespace

}  // namespace xb::qt
