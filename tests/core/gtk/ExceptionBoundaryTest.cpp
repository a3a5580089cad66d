// What a handler throws where GLib calls the program stops at the boundary: a job posted to the main loop, a gtkmm
// signal handler and a raw C callback each throw on the real main loop, between real widgets. The window stays, the
// log says what was thrown, each is reported once as a non-fatal, and the main loop goes on with the next job.
#include <gtest/gtest.h>

#include <stdexcept>

#include "GtkTestSupport.h"
#include "TestSupport.h"
#include "core/ExceptionBoundary.h"
#include "core/GLibMainLoop.h"
#include "core/gtk/GlibExceptionHandler.h"

namespace core = tamberlyne::core;
namespace tt = tamberlyne::testing;

namespace {

TEST(ExceptionBoundaryTest, WhatAHandlerThrowsIsLoggedAndReportedAndTheProgramGoesOn) {
  tt::gtkTestApplication();
  core::gtk::installGlibExceptionHandler();  // as the program does at start-up
  core::GLibMainLoop glibLoop;
  core::setMainLoop(&glibLoop);
  tt::RecordingCrashReporter reporter;
  core::CrashReportingManager reporting(reporter);
  core::CrashReportingManager::setSharedForTesting(&reporting);
  tt::CapturingLogSink logs;

  Gtk::Window window;
  Gtk::Box box(Gtk::Orientation::VERTICAL);
  Gtk::Button gtkmmButton("gtkmm");
  Gtk::Button rawButton("raw");
  box.append(gtkmmButton);
  box.append(rawButton);
  window.set_child(box);
  window.present();
  tt::pumpMainLoop();

  gtkmmButton.signal_clicked().connect([] { throw std::logic_error("from a gtkmm handler"); });
  g_signal_connect(rawButton.gobj(), "clicked", G_CALLBACK(core::guardedCallback([](GtkButton*, gpointer) {
                     throw std::out_of_range("from a C callback");
                   })),
                   nullptr);

  struct Case {
    const char* name;
    std::function<void()> trigger;
    const char* described;
    core::ExceptionBoundary boundary;
  };
  const Case cases[] = {
      {"a posted job", [] { core::mainLoop().post([] { throw std::runtime_error("from a posted job"); }); },
       "std::runtime_error thrown in a main-loop job: from a posted job", core::ExceptionBoundary::mainLoopJob},
      {"a gtkmm handler", [&] { g_signal_emit_by_name(gtkmmButton.gobj(), "clicked"); },
       "std::logic_error thrown in a signal handler: from a gtkmm handler", core::ExceptionBoundary::signalHandler},
      {"a raw C callback", [&] { g_signal_emit_by_name(rawButton.gobj(), "clicked"); },
       "std::out_of_range thrown in a GLib callback: from a C callback", core::ExceptionBoundary::callback},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logs.clear();
    reporter.nonFatals.clear();
    bool nextJobRan = false;
    c.trigger();
    core::mainLoop().post([&] { nextJobRan = true; });
    tt::pumpMainLoop();

    EXPECT_TRUE(nextJobRan);
    EXPECT_TRUE(window.get_visible());
    EXPECT_TRUE(logs.contains(std::string("Caught an exception at the boundary - ") + c.described));
    ASSERT_EQ(reporter.nonFatals.size(), 1u);
    EXPECT_EQ(reporter.nonFatals[0].domain, "UncaughtException");
    EXPECT_EQ(reporter.nonFatals[0].code, static_cast<std::int64_t>(c.boundary));
    EXPECT_EQ(reporter.nonFatals[0].localizedDescription, c.described);
  }

  window.close();
  tt::pumpMainLoop();
  core::CrashReportingManager::setSharedForTesting(nullptr);
  core::setMainLoop(nullptr);
}

}  // namespace
