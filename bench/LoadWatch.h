#pragma once
// Sees every main-frame load of every WebKitWebView in the process through emission hooks, so a bench program
// needs no hold on the views (the product makes and replaces them itself).
#include <webkit/webkit.h>

#include <functional>
#include <set>

namespace tamberlyne::bench {

class LoadWatch {
 public:
  // `onFinished(view, ok)` runs when a view's load finishes; ok is false when the load failed. Nothing is watched
  // before `attach`.
  explicit LoadWatch(std::function<void(WebKitWebView*, bool)> onFinished);
  // Watches the views of `viewType` (WebKitWebView's type, which exists once WebKit is loaded: the program loads it
  // with its first engine, so the watch names it instead of linking WebKit).
  void attach(GType viewType);
  ~LoadWatch();
  LoadWatch(const LoadWatch&) = delete;
  LoadWatch& operator=(const LoadWatch&) = delete;

 private:
  static gboolean changed(GSignalInvocationHint*, guint count, const GValue* values, gpointer self);
  static gboolean failed(GSignalInvocationHint*, guint count, const GValue* values, gpointer self);

  std::function<void(WebKitWebView*, bool)> onFinished_;
  std::set<WebKitWebView*> failedViews_;
  bool sawStart_ = false;
  bool sawCommit_ = false;
  guint changedSignal_ = 0;
  guint failedSignal_ = 0;
  gulong changedHook_ = 0;
  gulong failedHook_ = 0;
};

}  // namespace tamberlyne::bench
