// A Qt object that a host function makes for one call (a message box, an input
// dialog, a picker): created without a parent, wrapped for the engine only when
// a script-level operation needs it, and deleted when the call is over.
#pragma once

#include <QPointer>

#include "hostapi/hostapi.h"

namespace xb::app {

template <class T>
class HelperObject {
 public:
  explicit HelperObject(T* o) : obj_(o) {}
  HelperObject(const HelperObject&) = delete;
  HelperObject& operator=(const HelperObject&) = delete;
  ~HelperObject() {
    discard(obj_.data());   // before the script object goes, so nothing deletes it twice
    wrapper_ = Value();
  }
  T* get() const { return obj_.data(); }
  T* operator->() const { return obj_.data(); }
  explicit operator bool() const { return !obj_.isNull(); }
  const Value& script() {
    if (wrapper_.isNil()) wrapper_ = wrapObject(obj_.data());
    return wrapper_;
  }

 private:
  QPointer<T> obj_;
  Value wrapper_;
};

}  // namespace xb::app
