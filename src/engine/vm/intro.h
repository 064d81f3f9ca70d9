// Helpers shared by the engine's introspection functions (intro_*.cpp): the
// script-visible functions that look into and change classes, objects,
// symbols, memvars, loaded modules and the call stack. These files reach the
// VM's internals; nothing outside vm/ includes this header.
#pragma once

#include <string>
#include <vector>

#include "api.h"
#include "classes.h"

namespace xb {

// Raises an error that cannot be substituted: operation = the function's
// name; the call's arguments only when withArgs.
void introPlainError(Ctx& c, int genCode, int subCode, const char* description = nullptr,
                     bool withArgs = false);
// A class handle from an object, a handle or a class name (0 when none).
uint16_t introClassArg(const Value& v);
// A function symbol from a symbol value or a name (nullptr otherwise).
Symbol* introFunctionArg(const Value& v);
// A new instance of a class given by handle or name; a name that is not a
// class yet is taken as its class function and called once.
Value introInstanceOf(const Value& cls);
// Calls a function symbol with arguments, with Self when `self` is given
// ("Undefined function" when nothing is bound to it).
Value introCallSymbol(Symbol* fn, const std::vector<Value>& args, const Value* self = nullptr);
// A copy of an object (or array) whose nested arrays, objects and hashes are
// copied too; shared parts and cycles stay shared within the copy.
Value introCloneObject(const Value& v);

// Memvars (memvars.cpp): every visible memvar once (publics first), the
// scope of one (1 public, 2 private made below `mark`, 4 private made since
// `mark`, -1 none), the publics and the private stack in order of creation,
// and the skeleton match of RELEASE/SAVE ALL LIKE (* and ?, any letter case).
std::vector<Symbol*> memvarVisible();
int memvarScopeOf(Symbol* s, size_t mark);
std::vector<Symbol*> memvarPublicList();
std::vector<Symbol*> memvarPrivateList();
bool memvarNameMatches(const std::string& pattern, const std::string& name);

// Called after each message a class answered while set: the profiler's hook
// (classes.cpp calls it, intro_profiler.cpp sets it).
extern void (*g_messageProfile)(uint16_t classH, Symbol* msg, uint64_t micros);

// Every global symbol, in name order (symbols.cpp).
std::vector<Symbol*> allSymbolsByName();

// Modules (loader.cpp): takes a loaded module out of service, as the end of
// HB_HRBRUN does (public names stop resolving to it; drops the loader's hold).
struct Module;
void moduleUnload(Module* m);

}  // namespace xb
