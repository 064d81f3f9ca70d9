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
void classAddDataAccess(uint16_t classH, std::string_view msg, int slot, bool assign);
void classAddClassData(uint16_t classH, std::string_view msg, Value init = Value());
// __CLSNEW: a script's class of an existing name reuses that record.
uint16_t classNewForScript(std::string_view name, const std::vector<uint16_t>& supers, int ownDatas);
// Message names of a class and its supers, in order of addition.
std::vector<std::string> classMessageNames(uint16_t classH);

// obj:msg( args ) with the engine's errors ("No exported method" ...).
Value sendMessage(const Value& obj, Symbol* msg, const Value* args, int n);

}  // namespace xb
