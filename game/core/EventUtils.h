// Posting custom events. Dispatch is synchronous: every subscribed handler on stage has run when
// dispatchEvent returns. Main thread only.
#pragma once

#include <string>

namespace core {
namespace EventUtils {

// Posts `name` with no user data (null).
void dispatchEvent(std::string name);
// Posts `name` with `userData` handed to the listeners untouched (null included). Its meaning is
// agreed between poster and listener.
void dispatchEvent(std::string name, void* userData);

}  // namespace EventUtils
}  // namespace core
