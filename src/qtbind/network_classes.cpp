// QNetworkAccessManager with QNetworkRequest and QNetworkReply, and
// QTextStream over a text of its own. Reply bodies come back as the raw bytes
// Qt received, not converted.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextStream>
#include <memory>

#include "qtbind/binding.h"

namespace xb::qt {

namespace {

// Copies the bytes into an engine string exactly as Qt received them. The length is passed
// explicitly, so zero bytes inside a body or header survive. No text conversion is applied, so
// non-ASCII content reaches the script byte for byte.
Value bytes(const QByteArray& b) { return Value::string(std::string(b.constData(), (size_t)b.size())); }
// The reverse direction: the argument's string bytes become a QByteArray, with the length taken
// from the string rather than from a terminator. Headers and bodies use this because they are
// bytes on the wire, not text.
QByteArray rawArg(Ctx& c, int i) { return QByteArray(c.arg(i).str().data(), (int)c.arg(i).str().size()); }

// ---- QNetworkRequest ------------------------------------------------------------

void newRequest(Ctx& c) {
  // A boxed QUrl or a string gives a request for that address. Any other arguments give an empty
  // request, whose URL SETURL can set later.
  if (matchExact(c, "QUrl")) retV(c, QNetworkRequest(V<QUrl>(c, 1)));
  else if (matchExact(c, "S")) retV(c, QNetworkRequest(QUrl(S(c, 1))));
  else retV(c, QNetworkRequest());
}

const MethodDef kRequestMethods[] = {
    {"URL", [](Ctx& c) { if (auto* r = selfBox<QNetworkRequest>(c)) retV(c, r->url()); }},
    {"SETURL", [](Ctx& c) {
       auto* r = selfBox<QNetworkRequest>(c);
       if (!r) return;
       if (match(c, "QUrl")) r->setUrl(V<QUrl>(c, 1));
       else if (match(c, "S")) r->setUrl(QUrl(S(c, 1)));
       else fail(c);
     }},
    {"SETRAWHEADER", [](Ctx& c) {
       auto* r = selfBox<QNetworkRequest>(c);
       if (!r) return;
       NEED("S,S")
       r->setRawHeader(rawArg(c, 1), rawArg(c, 2));
     }},
    {"RAWHEADER", [](Ctx& c) {
       auto* r = selfBox<QNetworkRequest>(c);
       if (!r) return;
       NEED("S")
       c.ret(bytes(r->rawHeader(rawArg(c, 1))));
     }},
    {"SETHEADER", [](Ctx& c) {
       auto* r = selfBox<QNetworkRequest>(c);
       if (!r) return;
       // The first argument is a QNetworkRequest::KnownHeaders value given as a plain number. The
       // second may be any script value; toVariant converts it into what Qt expects for that
       // header.
       NEED("N,X")
       r->setHeader(QNetworkRequest::KnownHeaders(I(c, 1)), toVariant(c.arg(2)));
     }},
};

// ---- QNetworkAccessManager, QNetworkReply -------------------------------------------

QNetworkRequest requestArg(Ctx& c, int i) {
  // A boxed request is copied into the result, so the call that receives it cannot change the
  // script's own request object. A QUrl or a string becomes a fresh request for that address.
  if (auto* r = boxOf<QNetworkRequest>(c.arg(i))) return *r;
  if (auto* u = boxOf<QUrl>(c.arg(i))) return QNetworkRequest(*u);
  return QNetworkRequest(QUrl(S(c, i)));
}
// Accepts exactly the three forms requestArg handles. This lets each manager method reject any
// other argument before a request is built from it.
bool isRequest(Ctx& c, int i) {
  return boxOf<QNetworkRequest>(c.arg(i)) || boxOf<QUrl>(c.arg(i)) || c.arg(i).isString();
}

// Each call starts the transfer and returns its QNetworkReply at once. The reply fills in later,
// as the event loop runs, so a script checks ISFINISHED before reading the body.
const MethodDef kManagerMethods[] = {
    {"GET", [](Ctx& c) {
       SELF(QNetworkAccessManager)
       if (c.argc() != 1 || !isRequest(c, 1)) return fail(c);
       retO(c, self->get(requestArg(c, 1)));
     }},
    {"HEAD", [](Ctx& c) {
       SELF(QNetworkAccessManager)
       if (c.argc() != 1 || !isRequest(c, 1)) return fail(c);
       retO(c, self->head(requestArg(c, 1)));
     }},
    {"POST", [](Ctx& c) {
       SELF(QNetworkAccessManager)
       if (c.argc() != 2 || !isRequest(c, 1) || !c.arg(2).isString()) return fail(c);
       retO(c, self->post(requestArg(c, 1), rawArg(c, 2)));
     }},
    {"PUT", [](Ctx& c) {
       SELF(QNetworkAccessManager)
       if (c.argc() != 2 || !isRequest(c, 1) || !c.arg(2).isString()) return fail(c);
       retO(c, self->put(requestArg(c, 1), rawArg(c, 2)));
     }},
    {"DELETERESOURCE", [](Ctx& c) {
       SELF(QNetworkAccessManager)
       if (c.argc() != 1 || !isRequest(c, 1)) return fail(c);
       retO(c, self->deleteResource(requestArg(c, 1)));
     }},
};

// READALL hands over the bytes buffered so far and removes them from the reply, so a second call
// returns only data that arrived since. ERROR is the numeric QNetworkReply::NetworkError, 0 when
// there is none.
const MethodDef kReplyMethods[] = {
    {"READALL", [](Ctx& c) { SELF(QNetworkReply) c.ret(bytes(self->readAll())); }},
    {"ERROR", [](Ctx& c) { SELF(QNetworkReply) retI(c, (int)self->error()); }},
    {"ERRORSTRING", [](Ctx& c) { SELF(QNetworkReply) retS(c, self->errorString()); }},
    {"ISFINISHED", [](Ctx& c) { SELF(QNetworkReply) retL(c, self->isFinished()); }},
    {"ISRUNNING", [](Ctx& c) { SELF(QNetworkReply) retL(c, self->isRunning()); }},
    {"URL", [](Ctx& c) { SELF(QNetworkReply) retV(c, self->url()); }},
    {"ATTRIBUTE", [](Ctx& c) {
       // The number is a QNetworkRequest::Attribute value. For example, 0 is
       // HttpStatusCodeAttribute, which holds the HTTP status once the headers have arrived.
       SELF(QNetworkReply) NEED("N")
       retV(c, self->attribute(QNetworkRequest::Attribute(I(c, 1))));
     }},
    {"RAWHEADER", [](Ctx& c) { SELF(QNetworkReply) NEED("S") c.ret(bytes(self->rawHeader(rawArg(c, 1)))); }},
    {"BYTESAVAILABLE", [](Ctx& c) { SELF(QNetworkReply) retI(c, self->bytesAvailable()); }},
};

// ---- QTextStream ------------------------------------------------------------------------

// A stream over its own text buffer, so that it owns everything it reads.
struct TextStream {
  // Declared before the stream, so the string exists when the stream is built on its address and
  // is destroyed after the stream.
  QString text;
  QTextStream stream{&text};
};
using TextStreamPtr = std::shared_ptr<TextStream>;

// The struct lives behind a shared_ptr because the stream keeps the address of its own text.
// QTextStream can't be copied, so the box holds a pointer and every copy of the script value
// shares one stream and one text.
void newTextStream(Ctx& c) {
  auto t = std::make_shared<TextStream>();
  if (matchExact(c, "S")) t->text = S(c, 1);
  t->stream.setString(&t->text);
  retV(c, t);
}

// Returns the shared struct inside the receiver's box, or nullptr when the receiver holds no text
// stream. In that case each method below returns without a result.
TextStream* ts(Ctx& c) {
  auto* p = selfBox<TextStreamPtr>(c);
  return p ? p->get() : nullptr;
}

// WRITE flushes at once, so the text buffer holds what was written, and STRING flushes again
// before returning it. RESET restores formatting options such as field width and number base; it
// does not move the read position, which SEEK(0) rewinds.
const MethodDef kTextStreamMethods[] = {
    {"READLINE", [](Ctx& c) { if (auto* t = ts(c)) retS(c, t->stream.readLine()); }},
    {"READALL", [](Ctx& c) { if (auto* t = ts(c)) retS(c, t->stream.readAll()); }},
    {"READ", [](Ctx& c) { if (auto* t = ts(c)) { NEED("N") retS(c, t->stream.read(I(c, 1))); } }},
    {"ATEND", [](Ctx& c) { if (auto* t = ts(c)) retL(c, t->stream.atEnd()); }},
    {"POS", [](Ctx& c) { if (auto* t = ts(c)) retI(c, t->stream.pos()); }},
    {"SEEK", [](Ctx& c) { if (auto* t = ts(c)) { NEED("N") retL(c, t->stream.seek(I(c, 1))); } }},
    {"WRITE", [](Ctx& c) { if (auto* t = ts(c)) { NEED("S") t->stream << S(c, 1); t->stream.flush(); } }},
    {"STRING", [](Ctx& c) { if (auto* t = ts(c)) { t->stream.flush(); retS(c, t->text); } }},
    {"RESET", [](Ctx& c) { if (auto* t = ts(c)) t->stream.reset(); }},
};

// QNetworkReply has no constructor entry, so scripts get replies only from the manager's request
// methods. The two value classes live in boxes, while the two object classes are QObjects carrying
// their Qt meta-objects.
const ClassDef kNetworkClasses[] = {
    {"QNetworkRequest", nullptr, Kind::Value, nullptr, newRequest, XB_METHODS(kRequestMethods), &boxClass<QNetworkRequest>()},
    {"QNetworkAccessManager", "QObject", Kind::Object, &QNetworkAccessManager::staticMetaObject,
     newChildObject<QNetworkAccessManager>, XB_METHODS(kManagerMethods)},
    {"QNetworkReply", "QObject", Kind::Object, &QNetworkReply::staticMetaObject, nullptr, XB_METHODS(kReplyMethods)},
    {"QTextStream", nullptr, Kind::Value, nullptr, newTextStream, XB_METHODS(kTextStreamMethods), &boxClass<TextStreamPtr>()},
};
XB_QT_CLASSES(kNetworkClasses);

}  // namespace

}  // namespace xb::qt
