// The class engine: classes with instance slots and messages.
//
// An object is an ArrObj whose classH names its class; its items are the
// instance slots (1-based slot n is items[n-1]). Slots added to a class after an
// object was made simply lie past the object's end: they read nil and the
// object grows when one is assigned. Message names are upper case; lookups
// ignore letter case. Handles are 1-based; 0 means "no class".
//
// Script classes come from hbclass.ch through __CLSNEW/__CLSADDMSG; native
// code (the Qt binding, the ERROR class) uses the C++ calls below. A class may
// carry a resolver, asked once for each message the class does not know; what it
// returns is cached as a native method (the binding reaches Qt methods that way).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "api.h"

namespace xb {

// Message kinds, as __CLSADDMSG numbers them.
enum MsgKind : int {
  kMsgMethod = 0,      // a function (symbol) called with Self
  kMsgData = 1,        // instance slot access/assign
  kMsgClassData = 2,
  kMsgInline = 3,      // code block, receiver as first parameter
  kMsgVirtual = 4,
  kMsgSuper = 5,
  kMsgOnError = 6,
  kMsgDestructor = 7,
  kMsgAssignData = 8,  // one half of a data pair: the assign message
  kMsgAccessData = 9,  // one half of a data pair: the access message
  kMsgProperty = 32,   // flag: data with access and "_" assign pair (33 = 32|1)
  kMsgNative = 100,    // host: a NativeFn, receiver in Ctx::self()
};

// Finds a message by name (case-insensitive) in a class or its supers.
struct Method;
using MsgResolver = NativeFn (*)(uint16_t classH, const std::string& upperMsg);

uint16_t classNew(std::string_view name, const std::vector<uint16_t>& supers = {}, int ownDatas = 0);
uint16_t classFind(std::string_view name);          // 0 when none
const std::string& className(uint16_t classH);     // upper case
int classDataCount(uint16_t classH);               // total slots incl. supers
// Adds one slot of the class's own; returns its number counted from the class's
// first own slot (what __CLS_INCDATA returns).
int classIncData(uint16_t classH);
// Absolute slot index (1-based) of own-slot number n.
int classSlotIndex(uint16_t classH, int ownSlot);
void classAddNative(uint16_t classH, std::string_view msg, NativeFn fn);
void classAddInline(uint16_t classH, std::string_view msg, Value block);
// Data pair: access `msg` and assign `_msg` on absolute slot `slot` (1-based).
void classAddData(uint16_t classH, std::string_view msg, int slot, Value init = Value());
void classSetResolver(uint16_t classH, MsgResolver r);
bool classHasMessage(uint16_t classH, std::string_view msg);
bool classIsA(uint16_t classH, uint16_t baseH);    // same class or a subclass
uint16_t classOf(const Value& v);                  // 0 for non-objects

// A new instance with every slot nil (or its initial value).
Value objectNew(uint16_t classH);

// More ways to add messages: a function symbol called with Self, a message
// that does nothing, one half of a data pair, class-wide data.
void classAddMethod(uint16_t classH, std::string_view msg, Symbol* fn);
void classAddVirtual(uint16_t classH, std::string_view msg);
// The class's error handler: a method function called, with the message
// frame naming the unknown message, for every message the class and its
// supers do not answer (ERROR HANDLER / ON ERROR in hbclass.ch).
void classSetOnError(uint16_t classH, Symbol* fn);
void classAddDataAccess(uint16_t classH, std::string_view msg, int slot, bool assign);
void classAddClassData(uint16_t classH, std::string_view msg, Value init = Value());
// __CLSNEW: a script's class of an existing name reuses that record.
uint16_t classNewForScript(std::string_view name, const std::vector<uint16_t>& supers, int ownDatas);
// Message names of a class and its supers, in order of addition.
std::vector<std::string> classMessageNames(uint16_t classH);

// obj:msg( args ) with the engine's errors ("No exported method" ...).
Value sendMessage(const Value& obj, Symbol* msg, const Value* args, int n);


// ---- introspection and editing (the __CLS*/__OBJ* functions) -----------------

// What a message of a class (or of its supers) is bound to.
struct MessageInfo {
  int kind = kMsgMethod;
  int slot = 0;            // data: absolute slot; class data: index
  bool assign = false;     // data and class data: the "_" half
  Symbol* fn = nullptr;    // methods
  Value block;             // inline methods
  uint16_t superH = 0;     // Super messages
  uint16_t scope = 0;      // visibility flags given when it was added
};
bool classMessageInfo(uint16_t classH, std::string_view msg, MessageInfo& out);
// Own messages of the class only; false when absent or the class is locked.
bool classDelMessage(uint16_t classH, std::string_view msg);
// Rebinds an own method or inline message to a function symbol/name or block.
bool classModMessage(uint16_t classH, std::string_view msg, const Value& impl);
void classSetMessageScope(uint16_t classH, std::string_view msg, uint16_t scope);
int classCount();
size_t classReserve(size_t n);      // returns the capacity now reserved
bool classValid(uint16_t classH);
std::vector<uint16_t> classSupers(uint16_t classH);
// Every ancestor once, nearest first; the class itself is not included.
std::vector<uint16_t> classAncestors(uint16_t classH);
// Whether the class or one of its ancestors has that name.
bool classIsNamedOrDerived(uint16_t classH, std::string_view name);
int classOwnDataCount(uint16_t classH);
int classClassDataCount(uint16_t classH);
int classDecData(uint16_t classH);  // drops the last own slot; returns the own count
void classLock(uint16_t classH);
bool classLocked(uint16_t classH);
void classAddFriend(uint16_t classH, Symbol* fn);
bool classIsFriend(uint16_t classH, const Symbol* fn);
// Instance data messages (access halves) with their absolute slots, in order.
std::vector<std::pair<std::string, int>> classDataNames(uint16_t classH);
// The class that answers messages to values of a scalar type (0 = none).
void classSetScalar(Type t, uint16_t classH);
uint16_t classScalar(Type t);
// The class whose messages every script class answers when it has no own.
void classSetRoot(uint16_t classH);
uint16_t classRoot();

}  // namespace xb
