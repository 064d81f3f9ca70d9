// Native classes of the internet clients (TURL, TIPCLIENT, TIPCLIENTHTTP,
// TIPCLIENTFTP): a class is made on first use from a list of data with
// their initial values and a list of native methods. Methods read and write
// the object's data through its messages, so a script subclass that
// redefines one is honoured.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "vm/api.h"
#include "vm/classes.h"

namespace xb::net {

struct DataDef {
  const char* name;
  Value init;
};
struct MethodDef {
  const char* name;
  NativeFn fn;
};

uint16_t defineClass(const char* name, uint16_t super, std::initializer_list<DataDef> datas,
                     std::initializer_list<MethodDef> methods);

// obj:name and obj:name := v
inline Value getData(const Value& obj, const char* name) { return sendMessage(obj, name); }
inline void setData(const Value& obj, const char* name, Value v) {
  sendMessage(obj, std::string("_") + name, {std::move(v)});
}
inline std::string getStr(const Value& obj, const char* name) { return getData(obj, name).str(); }
inline int64_t getNum(const Value& obj, const char* name) { return getData(obj, name).asInt(); }

// Class handles (made on first call) and constructors.
uint16_t urlClass();
uint16_t clientClass();
// TURL():New( cUrl ) as native code.
Value newUrl(const std::string& url);
// Form encoding of a text (TIP_URLENCODE).
std::string tipUrlEncode(const std::string& s);

}  // namespace xb::net
