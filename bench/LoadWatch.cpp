/*
 * Watches every load of a web view type through process-wide emission hooks on load-changed and
 * load-failed, and keeps the set of views whose current load failed so that the matching finished
 * event can report ok or not. attach installs both hooks once and the destructor removes them; the
 * hooks point at this object, so it must outlive them.
 */
#include "LoadWatch.h"

#include <utility>

#include "ProcessTree.h"

namespace tamberlyne::bench {

LoadWatch::LoadWatch(std::function<void(WebKitWebView*, bool)> onFinished) : onFinished_(std::move(onFinished)) {}

void LoadWatch::attach(GType viewType) {
  // A nonzero changedHook_ marks the hooks as already installed, so a second attach does nothing.
  if (changedHook_) return;
  // Hooks need the class, and so its signals, to exist before the first view does.
  gpointer viewClass = g_type_class_ref(viewType);
  changedSignal_ = g_signal_lookup("load-changed", viewType);
  failedSignal_ = g_signal_lookup("load-failed", viewType);
  changedHook_ = g_signal_add_emission_hook(changedSignal_, 0, &LoadWatch::changed, this, nullptr);
  failedHook_ = g_signal_add_emission_hook(failedSignal_, 0, &LoadWatch::failed, this, nullptr);
  g_type_class_unref(viewClass);
}

LoadWatch::~LoadWatch() {
  // Without attach there are no hooks to remove.
  if (!changedHook_) return;
  g_signal_remove_emission_hook(changedSignal_, changedHook_);
  g_signal_remove_emission_hook(failedSignal_, failedHook_);
}

gboolean LoadWatch::changed(GSignalInvocationHint*, guint count, const GValue* values, gpointer data) {
  auto* self = static_cast<LoadWatch*>(data);
  // The handler needs both the emitting view and the load event; with fewer values neither can be
  // read.
  if (count < 2) return TRUE;
  auto* view = static_cast<WebKitWebView*>(g_value_get_object(&values[0]));
  const auto event = static_cast<WebKitLoadEvent>(g_value_get_enum(&values[1]));
  // A new load clears any earlier failure of the same view, so a failed load does not mark the
  // next one.
  if (event == WEBKIT_LOAD_STARTED) self->failedViews_.erase(view);
  // The first view's first request and first answer: where start-up ends.
  if (event == WEBKIT_LOAD_STARTED && !std::exchange(self->sawStart_, true)) reportStep("first load started");
  if (event == WEBKIT_LOAD_COMMITTED && !std::exchange(self->sawCommit_, true)) reportStep("first load committed");
  if (event != WEBKIT_LOAD_FINISHED) return TRUE;
  // erase returns 1 only when failed recorded this view during the load, so load-failed followed
  // by load-finished gives ok false; the erase also clears the mark for that view.
  const bool ok = self->failedViews_.erase(view) == 0;
  self->onFinished_(view, ok);
  return TRUE;
}

gboolean LoadWatch::failed(GSignalInvocationHint*, guint count, const GValue* values, gpointer data) {
  auto* self = static_cast<LoadWatch*>(data);
  if (count >= 1) self->failedViews_.insert(static_cast<WebKitWebView*>(g_value_get_object(&values[0])));
  return TRUE;
}

}  // namespace tamberlyne::bench
