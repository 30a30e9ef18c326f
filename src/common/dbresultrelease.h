#pragma once
// Long results replaced by a new search are freed once the event loop waits
// for events again, after the new results are shown, not while the user
// waits for them.

#include <memory>
#include <type_traits>
#include <utility>

namespace orvelt::common {

// Takes an object over and frees it when the application's event loop
// next waits for events. Off the application's thread, or with no
// application, it is freed at once; when several are waiting, as where no
// event loop runs, the oldest beyond a few goes at once, so they never pile
// up. Nothing but this keeps the objects: whoever gave one up never sees it
// again.
void releaseWhenIdle(std::shared_ptr<void> object);

template <class T, class = std::enable_if_t<!std::is_lvalue_reference_v<T>>>
void releaseWhenIdle(T &&object) {
  releaseWhenIdle(std::shared_ptr<void>(std::make_shared<std::decay_t<T>>(std::move(object))));
}

// How many objects wait to be freed.
int waitingReleases();

}  // namespace orvelt::common
