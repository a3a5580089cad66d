#!/usr/bin/env python3
"""Every command of the built program, invoked from outside as a person would: the menu item with the pointer, and
its key where it has one; each one's effect checked from outside too (the tabs, the files it writes, what the
servers see, the words on screen). Also: every control has a short name and every window a title. Screenshots of
the primary menu, the save dialog, a refusal and the update answers, light and dark, land in build/screenshots.

Run inside its own session bus (dbus-run-session) on an X display (Xvfb); each case starts what it needs itself.
"""
import json
import os
import stat
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import pyatspi  # noqa: E402

from atspi_driver import (centre_on_screen, click, find, find_all, press, set_text, states,  # noqa: E402
                          text_of, wait_find, wait_for, walk)
from display_capture import png_size, read_png, save_display  # noqa: E402
import main_road_e2e  # noqa: E402
from main_road_e2e import ProgramCase  # noqa: E402
from program_session import program_output, run_cases  # noqa: E402

BUILD = main_road_e2e.BUILD

KEY_ESCAPE = 0xFF1B
KEY_RETURN = 0xFF0D
KEY_F5 = 0xFFC2
KEY_PAGE_UP = 0xFF55
KEY_PAGE_DOWN = 0xFF56
CONTROLS = {"push button", "toggle button", "check box", "radio button", "menu item", "check menu item",
            "radio menu item", "combo box", "text", "password text", "entry", "spin button", "slider", "link",
            "page tab", "switch"}
CLASS_NAME_PREFIXES = ("Gtk", "Gdk", "Adw", "Tb", "tamberlyne")


def visible(node):
    """GTK 4.8 does not report "showing" for every window and widget that shows; "visible" it reports."""
    return states(node).contains(pyatspi.STATE_VISIBLE)


def button(root, label):
    """The visible push button whose label is `label` (GTK 4.8 may repeat a dialog button's label in its name, or
    keep its mnemonic mark)."""
    return wait_for("the button '%s'" % label, lambda: next(
        (b for b in find_all(root, "push button") if b.name.replace("_", "").split()[:1] == [label] and visible(b)),
        None))


def screenshot_dir():
    return os.path.join(BUILD, "screenshots")


class UpdateFeed:
    """An update feed on loopback whose answer the test sets: "current", "newer" or "broken"."""

    def __init__(self):
        feed = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *_):
                pass

            def do_GET(self):
                if feed.mode == "broken":
                    body, status = b"feed down", 500
                else:
                    version = "0.0.1" if feed.mode == "current" else "99.0.0"
                    body = json.dumps({"items": [{"version": version, "build": 1,
                                                  "downloadURL": feed.download_url}]}).encode()
                    status = 200
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        self.mode = "current"
        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d/feed.json" % self.server.server_port
        self.download_url = "http://127.0.0.1:%d/download" % self.server.server_port
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class FileManager:
    """The desktop's file manager as the program sees it on the session bus (org.freedesktop.FileManager1): it
    records the files it is asked to show."""
    XML = """<node><interface name="org.freedesktop.FileManager1">
      <method name="ShowItems"><arg type="as" name="uris" direction="in"/>
        <arg type="s" name="startup_id" direction="in"/></method></interface></node>"""

    def __init__(self):
        from gi.repository import Gio, GLib
        self.shown = []
        self.ready = threading.Event()
        self.context = GLib.MainContext.new()
        self.loop = GLib.MainLoop.new(self.context, False)

        def serve():
            self.context.push_thread_default()
            bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
            info = Gio.DBusNodeInfo.new_for_xml(self.XML).interfaces[0]

            def call(connection, sender, path, interface, method, parameters, invocation):
                self.shown.extend(parameters.unpack()[0])
                invocation.return_value(None)
            bus.register_object("/org/freedesktop/FileManager1", info, call, None, None)
            Gio.bus_own_name_on_connection(bus, "org.freedesktop.FileManager1", Gio.BusNameOwnerFlags.NONE,
                                           lambda *_: self.ready.set(), None)
            self.loop.run()
        threading.Thread(target=serve, daemon=True).start()
        if not self.ready.wait(10):
            raise RuntimeError("the file manager's name was not granted")

    def stop(self):
        self.loop.quit()


class CommandsCase(ProgramCase):
    """The demo stack with an update feed, a file manager on the bus, a web browser that notes what it is asked to
    open, a desktop folder, and the appearance the case names."""
    appearance = "light"

    def setUp(self):
        self.feed = UpdateFeed()
        self.addCleanup(self.feed.stop)
        self.update_feed_url = self.feed.url
        main_road_e2e.BUILD = BUILD  # the build this run was given
        super().setUp()

    def prepare(self):
        home = self.env["HOME"]
        self.desktop = os.path.join(home, "Desktop")
        os.makedirs(self.desktop)
        config = self.env["XDG_CONFIG_HOME"]
        with open(os.path.join(config, "user-dirs.dirs"), "w") as dirs:
            dirs.write('XDG_DESKTOP_DIR="$HOME/Desktop"\n')
        preferences = os.path.join(config, "tamberlyne")
        os.makedirs(preferences, exist_ok=True)
        with open(os.path.join(preferences, "preferences.json"), "w") as out:
            json.dump({"AppearanceMode": self.appearance}, out)
        os.chmod(os.path.join(preferences, "preferences.json"), 0o600)
        # The default web browser: a script that writes down the address it is given.
        self.opened = os.path.join(self.stack.folder, "opened-addresses.txt")
        script = os.path.join(self.stack.folder, "browser.sh")
        with open(script, "w") as out:
            out.write('#!/bin/sh\necho "$1" >> "%s"\n' % self.opened)
        os.chmod(script, stat.S_IRWXU)
        applications = os.path.join(self.env["XDG_DATA_HOME"], "applications")
        os.makedirs(applications, exist_ok=True)
        with open(os.path.join(applications, "test-browser.desktop"), "w") as out:
            out.write("[Desktop Entry]\nType=Application\nName=Test Browser\nExec=%s %%u\n"
                      "MimeType=x-scheme-handler/http;x-scheme-handler/https;inode/directory;\n" % script)
        with open(os.path.join(config, "mimeapps.list"), "w") as out:
            out.write("[Default Applications]\nx-scheme-handler/http=test-browser.desktop\n"
                      "x-scheme-handler/https=test-browser.desktop\ninode/directory=test-browser.desktop\n")
        self.file_manager = FileManager()
        self.addCleanup(self.file_manager.stop)

    # -- outside views of the program ------------------------------------------------------------------------------

    def output_lines(self, containing):
        return [line for line in program_output(self.started, self.output).splitlines() if containing in line]

    def origin_loads(self):
        return len(self.stack.seen())

    def opened_addresses(self):
        if not os.path.exists(self.opened):
            return []
        with open(self.opened) as lines:
            return [line.strip() for line in lines if line.strip()]

    def shot(self, name):
        time.sleep(0.6)  # let the last frame reach the display
        save_display(os.path.join(screenshot_dir(), "program-%s-%s.png" % (name, self.appearance)))

    def save_dialog(self):
        dialog = self.window("Save Screenshot")
        wait_find(dialog, "label", "Save As:")
        return dialog

    def save_as(self, dialog, path):
        field = wait_for("the file name field", lambda: next(
            (n for n in find_all(dialog, "text") if visible(n) and text_of(n).endswith(".png")), None))
        proposed = text_of(field)
        set_text(field, path)
        click(button(dialog, "Save"))
        return proposed

    def window(self, name):
        return wait_for("the window '%s'" % name,
                        lambda: next((f for f in self.app if f is not None and f.name == name and visible(f)),
                                     None))

    def browser(self):
        return wait_for("the browser window", lambda: next(
            (f for f in self.app if f is not None and visible(f) and find(f, "panel", "Tabs") is not None), None))

    def pills(self, browser):
        strip = find(browser, "panel", "Tabs")
        return [b for b in find_all(strip, "push button") if b.name != "Close Tab"]

    def tab_count(self, browser):
        return len(self.pills(browser))

    # -- input -----------------------------------------------------------------------------------------------------

    def point_at(self, node):
        x, y = centre_on_screen(node)
        pyatspi.Registry.generateMouseEvent(x, y, "abs")
        time.sleep(0.15)
        return x, y

    def pointer_click(self, node):
        x, y = self.point_at(node)
        pyatspi.Registry.generateMouseEvent(x, y, "b1c")
        time.sleep(0.2)

    def menu_item(self, root, name):
        return wait_for("the menu item '%s'" % name, lambda: next(
            (n for n in walk(root) if n.getRoleName() in ("menu item", "check menu item", "radio menu item")
             and n.name == name and visible(n)), None), timeout=10)

    def activate(self, item):
        """Activates an item of an open menu. GTK 4.8 gives a popover's contents no screen position over AT-SPI, so
        the item is activated through its accessible action, as a screen reader does."""
        time.sleep(0.3)
        click(item)
        time.sleep(0.3)

    def choose_from_menu_bar(self, window, menu, item):
        """Opens `menu` of the window's menu bar with the pointer and activates `item` in it."""
        bar = wait_find(window, "menu bar")
        self.pointer_click(self.menu_item(bar, menu))
        self.activate(self.menu_item(self.app, item))

    def key(self, keysym, control=True, shift=False, over=None):
        """A key press with the pointer over `over` (keys go to the window under the pointer without a window
        manager)."""
        if over is not None:
            self.point_at(over)
        press(keysym, with_control=control, with_shift=shift)
        time.sleep(0.3)

    # -- the checks every window gets ------------------------------------------------------------------------------

    def assert_named_controls(self, window):
        """Every control the sweep finds has a name of at most 40 characters that is not a class name; the window
        has a title."""
        self.assertTrue(window.name, "a window without a title")
        unnamed, long_names = [], []
        for node in walk(window):
            try:
                role, name = node.getRoleName(), node.name
                showing = visible(node)
            except Exception:
                continue
            if role not in CONTROLS or not showing:
                continue
            if role == "text" and not states(node).contains(pyatspi.STATE_EDITABLE):
                continue  # text shown to be read (the About panel's pages), not a control
            if not name or name.startswith(CLASS_NAME_PREFIXES):
                unnamed.append(role)
            elif len(name) > 40:
                long_names.append(name)
        self.assertEqual(unnamed, [], "controls without a name in '%s'" % window.name)
        self.assertEqual(long_names, [], "names longer than 40 characters in '%s'" % window.name)

    def launch(self, tabs_row, vpn=True):
        """Types the origin, chooses the tab count's row (1, 3, 5, 10, 20) and launches."""
        set_text(self.address, self.stack.origin_url)
        self.focus_launcher()
        self.choose("No. of Tabs", tabs_row)
        if vpn:
            click(self.control("push button", "VPN Status"))
        launch = self.control("push button", "Launch")
        wait_for("Launch enabled", lambda: states(launch).contains(pyatspi.STATE_SENSITIVE))
        click(launch)
        return self.browser()


class LauncherMenuCase(CommandsCase):
    """The launcher's primary menu and what it reaches: Settings (with a preview closed unsaved), About, every
    answer of "Check for Updates…", and Quit."""

    def open_primary_menu(self):
        button = wait_for("the primary menu button", lambda: next(
            (n for n in walk(self.launcher) if n.name == "Main Menu" and n.getRoleName() in
             ("toggle button", "push button", "menu button")), None))
        self.pointer_click(button)
        self.menu_item(self.app, "Settings…")

    def choose_primary(self, item):
        self.open_primary_menu()
        self.activate(self.menu_item(self.app, item))

    def window_colour(self):
        """The colour of the window in front at the display's left edge, beside its form: its background."""
        path = os.path.join(self.stack.folder, "front.png")
        save_display(path, 500, 600)
        _, _, rows = read_png(path)
        return tuple(rows[300][8 * 3:8 * 3 + 3])  # x = 8, inside the window's edge

    def test_primary_menu_settings_about_updates_and_quit(self):
        self.assertEqual(self.launcher.name, "Tamberlyne")
        self.assert_named_controls(self.launcher)
        self.assertIsNone(find(self.launcher, "menu bar"), "the launcher carries the primary menu, not a menu bar")

        launcher_look = self.window_colour()
        # The primary menu with the pointer: the application's four items.
        self.open_primary_menu()
        for item in ("Settings…", "Check for Updates…", "About Tamberlyne", "Quit Tamberlyne"):
            self.menu_item(self.app, item)
        self.shot("launcher-primary-menu")
        self.activate(self.menu_item(self.app, "Settings…"))

        # Settings: titled, without the browser's menu bar. A preview of the other look, then the window closed
        # unsaved ("Close Window", Ctrl+W): the launcher shows the saved look again.
        settings = self.window("Settings")
        self.assertIsNone(find(settings, "menu bar"))
        self.assert_named_controls(settings)
        saved_look = self.window_colour()
        other = "Dark" if self.appearance == "light" else "Light"
        self.pointer_click(wait_find(settings, "check box", other))
        wait_for("the preview shown", lambda: self.window_colour() != saved_look, timeout=10)
        self.key(ord("w"), over=settings)
        wait_for("the settings window closed", lambda: not any(
            f.name == "Settings" and visible(f) for f in self.app if f is not None), timeout=10)
        wait_for("the saved look back on the launcher", lambda: self.window_colour() == launcher_look, timeout=10)

        # About from the primary menu: the panel's texts.
        self.choose_primary("About Tamberlyne")
        about = wait_for("the About panel", lambda: next(
            (f for f in self.app if f is not None and visible(f) and f.name.startswith("About")), None))
        labels = [n.name for n in find_all(about, "label")] + [text_of(n) for n in find_all(about, "label")
                                                               if n.name == ""]
        shown = " ".join(labels)
        for text in ("Tamberlyne", "The high-performance browser for arbitrage and beyond.",
                     "Build channel: Production"):
            self.assertIn(text, shown)
        self.assert_named_controls(about)
        self.key(KEY_ESCAPE, control=False, over=about)
        wait_for("the About panel closed", lambda: not visible(about), timeout=10)

        # "Check for Updates…" against the loopback feed: each answer in words, in a titled dialog.
        answers = [("current", "Tamberlyne is up to date", "You're running version"),
                   ("newer", "Tamberlyne 99.0.0 is available", "download page"),
                   ("broken", "Checking for updates failed", "HTTP status 500")]
        for mode, title, detail in answers:
            self.feed.mode = mode
            self.choose_primary("Check for Updates…")
            dialog = self.window("Check for Updates")
            wait_for("the answer '%s'" % title, lambda: find(dialog, "label", title))
            self.assertTrue(any(detail in (n.name or "") for n in find_all(dialog, "label")), detail)
            self.assert_named_controls(dialog)
            self.shot("update-" + mode)
            click(button(dialog, "OK"))
            wait_for("the answer closed", lambda: not visible(dialog), timeout=10)
        # The found release's page went to the web browser.
        wait_for("the download page opened", lambda: self.feed.download_url in self.opened_addresses())

        # Quit from the primary menu asks, and quits.
        self.choose_primary("Quit Tamberlyne")
        wait_for("the quit question", lambda: self.window("Quit Tamberlyne"))
        click(button(self.app, "Quit"))
        self.assertEqual(self.program.wait(timeout=30), 0)


class LauncherMenuLightTest(LauncherMenuCase):
    appearance = "light"


class LauncherMenuDarkTest(LauncherMenuCase):
    appearance = "dark"


class RefusalCase(CommandsCase):
    """A pool of two proxies and a launch of three tabs: the tab that finds no proxy says so in the window, and so do
    a burn and a duplicate that find none; the next action takes the words away."""
    pool_size = 2

    def refusal(self, browser, words):
        return wait_for("the refusal '%s'" % words, lambda: next(
            (n for n in find_all(browser, "label") if n.name == words and visible(n)), None))

    def no_refusal(self, browser):
        return not any(n.name.startswith(("No proxy", "Burn failed", "Only ")) and visible(n)
                       for n in find_all(browser, "label"))

    def test_refusals_are_shown_until_the_next_action(self):
        browser = self.launch(1)  # 3 tabs
        wait_for("two tabs open", lambda: self.tab_count(browser) == 2)
        self.refusal(browser, "No proxy is available for a new tab, so it was not opened.")
        self.assert_named_controls(browser)
        self.shot("refusal-new-tab")

        # The next action in the window (Switch to Tab 1) takes the words away.
        self.key(ord("1"), over=browser)
        wait_for("the refusal gone", lambda: self.no_refusal(browser))

        # Burn IP and Reload with the pool used up: refused, in the system's words.
        self.pointer_click(wait_find(browser, "push button", "Burn IP and Reload"))
        self.refusal(browser, "Burn failed: no proxies available")
        self.shot("refusal-burn")
        # Duplicate Tab (Ctrl+Shift+K): no proxy for the copy.
        self.key(ord("K"), shift=True, over=browser)
        self.refusal(browser, "No proxy is available for a new tab, so it was not opened.")
        self.assertEqual(self.tab_count(browser), 2)
        # New Tab from the File menu with the pointer: the same.
        self.key(ord("2"), over=browser)
        wait_for("the refusal gone", lambda: self.no_refusal(browser))
        self.choose_from_menu_bar(browser, "File", "New Tab")
        self.refusal(browser, "No proxy is available for a new tab, so it was not opened.")
        self.assertEqual(self.tab_count(browser), 2)

        # The save dialog in this look, then cancelled.
        self.pointer_click(wait_find(browser, "push button", "Take Screenshot"))
        dialog = self.window("Save Screenshot")
        wait_find(dialog, "label", "Save As:")
        self.assertTrue(dialog.name)  # the chooser's own buttons are the toolkit's, named by it or not at all
        self.shot("save-screenshot-dialog")
        # A typed name that becomes an existing file's once ".png" is added: the replacement question, in this look.
        open(os.path.join(self.desktop, "existing.png"), "wb").close()
        self.save_as(dialog, os.path.join(self.desktop, "existing"))
        question = self.window("Replace File")
        self.shot("replace-file-question")
        click(button(question, "Cancel"))
        wait_for("the question gone", lambda: not visible(question), timeout=10)
        click(button(dialog, "Cancel"))


class RefusalLightTest(RefusalCase):
    appearance = "light"


class RefusalDarkTest(RefusalCase):
    appearance = "dark"


def luminance(rgb):
    """The relative luminance of an sRGB colour (0 to 255 a channel), as contrast ratios are reckoned."""
    def linear(channel):
        c = channel / 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


# The span of each palette's window gradient, a channel at a time (its three stops, give or take rounding).
WINDOW_GRADIENT = {"light": ((192, 237), (222, 247), (253, 255)), "dark": ((12, 24), (14, 28), (18, 34))}


class PageReadabilityCase(CommandsCase):
    """The origin's page sets no colours of its own: its words stand readable in the window, at least 4.5:1 against
    what is behind them (in the dark palette the web's white canvas, in the light one the window's background);
    a new tab shows the window's background in either."""

    def page_area(self, browser):
        """The pixels the selected tab's web view shows on screen, as rows of RGB bytes, with its extents."""
        path = os.path.join(self.stack.folder, "page.png")
        save_display(path)
        _, _, rows = read_png(path)
        return rows, wait_find(browser, "panel", "Page").queryComponent().getExtents(pyatspi.DESKTOP_COORDS)

    def pixel(self, rows, x, y):
        return tuple(rows[y][x * 3:x * 3 + 3])

    def words(self, browser):
        """The colours of the band that holds the page's heading (40 px in, 40 px high): the words and what is
        behind them."""
        rows, page = self.page_area(browser)
        return [self.pixel(rows, x, y) for y in range(page.y + 36, page.y + 96)
                for x in range(page.x + 36, page.x + min(page.width, 700))]

    def background(self, browser):
        """What the page area shows far from any words (its bottom-right corner, a little in)."""
        rows, page = self.page_area(browser)
        return self.pixel(rows, page.x + page.width - 30, page.y + page.height - 30)

    def on_window_gradient(self, colour):
        return all(low <= c <= high for c, (low, high) in zip(colour, WINDOW_GRADIENT[self.appearance]))

    def test_a_page_without_colours_is_readable_and_a_new_tab_keeps_the_window(self):
        browser = self.launch(0, vpn=False)  # 1 tab, direct
        wait_for("the page", lambda: browser.name == "127.0.0.1")
        # Drawn: the band holds more than one colour (the words in some colour, over what is behind them).
        wait_for("the page drawn", lambda: len(set(self.words(browser))) > 20)
        self.shot("page-without-colours")
        band = self.words(browser)
        behind = sorted(band, key=luminance)[len(band) // 2]  # the words cover far less than half the band
        words = max(band, key=lambda colour: abs(luminance(colour) - luminance(behind)))
        lighter, darker = sorted((luminance(behind), luminance(words)), reverse=True)
        contrast = (lighter + 0.05) / (darker + 0.05)
        self.assertGreaterEqual(contrast, 4.5, "words %s on %s" % (words, behind))
        canvas = self.background(browser)
        if self.appearance == "dark":
            self.assertTrue(all(c >= 250 for c in canvas), "the white canvas, not %s" % (canvas,))
        else:
            self.assertTrue(self.on_window_gradient(canvas), "the window's background, not %s" % (canvas,))

        # A new tab (Ctrl+T) shows no page: the window's background.
        self.key(ord("t"), over=browser)
        wait_for("two tabs", lambda: self.tab_count(browser) == 2)
        wait_for("the empty tab shown", lambda: self.on_window_gradient(self.background(browser)))
        self.shot("new-tab")


class PageReadabilityLightTest(PageReadabilityCase):
    appearance = "light"


class PageReadabilityDarkTest(PageReadabilityCase):
    appearance = "dark"


class BrowserCommandsTest(CommandsCase):
    """The browser window's commands, each by the pointer and by its key, with their effects checked from outside."""

    def title_of_selected(self, browser):
        return browser.name

    def test_every_browser_command_by_pointer_and_key(self):
        # A local window: its tabs draw on no pool, however many the commands open.
        browser = self.launch(0, vpn=False)  # 1 tab
        wait_for("one tab", lambda: self.tab_count(browser) == 1)
        wait_for("the first load", lambda: self.origin_loads() == 1)
        wait_for("the window titled by its tab", lambda: browser.name == "127.0.0.1")
        self.assertIsNotNone(find(browser, "menu bar"))
        self.assert_named_controls(browser)
        first_title = browser.name

        # New Tab: the toolbar button, the File menu, Ctrl+T.
        self.pointer_click(wait_find(browser, "push button", "New Tab"))
        wait_for("two tabs", lambda: self.tab_count(browser) == 2)
        self.choose_from_menu_bar(browser, "File", "New Tab")
        wait_for("three tabs", lambda: self.tab_count(browser) == 3)
        self.key(ord("t"), over=browser)
        wait_for("four tabs", lambda: self.tab_count(browser) == 4)

        # Switch to Tab 1 (menu and Ctrl+1) selects the origin's tab again: the window is titled by it.
        self.choose_from_menu_bar(browser, "Tab", "Switch to Tab 1")
        wait_for("tab 1 selected", lambda: browser.name == first_title)
        self.key(ord("9"), over=browser)  # Switch to Last Tab
        wait_for("the last tab selected", lambda: browser.name != first_title)
        self.key(ord("1"), over=browser)
        wait_for("tab 1 selected by key", lambda: browser.name == first_title)
        self.choose_from_menu_bar(browser, "Tab", "Switch to Last Tab")
        wait_for("the last tab selected from the menu", lambda: browser.name != first_title)
        # Next Tab wraps from the last to the first; Previous Tab back.
        self.choose_from_menu_bar(browser, "Tab", "Next Tab")
        wait_for("next wraps to the first", lambda: browser.name == first_title)
        self.key(KEY_PAGE_UP, over=browser)  # Previous Tab
        wait_for("previous wraps to the last", lambda: browser.name != first_title)
        self.key(KEY_PAGE_DOWN, over=browser)  # Next Tab
        wait_for("next by key", lambda: browser.name == first_title)
        self.choose_from_menu_bar(browser, "Tab", "Previous Tab")
        wait_for("previous from the menu", lambda: browser.name != first_title)

        # Close Tab (menu, Ctrl+W) and Reopen Last Closed Tab (menu, Ctrl+Shift+T).
        self.choose_from_menu_bar(browser, "File", "Close Tab")
        wait_for("three tabs after a close", lambda: self.tab_count(browser) == 3)
        self.key(ord("w"), over=browser)
        wait_for("two tabs after a close by key", lambda: self.tab_count(browser) == 2)
        self.choose_from_menu_bar(browser, "File", "Reopen Last Closed Tab")
        wait_for("three tabs after a reopen", lambda: self.tab_count(browser) == 3)
        self.key(ord("T"), shift=True, over=browser)
        wait_for("four tabs after a reopen by key", lambda: self.tab_count(browser) == 4)

        # Duplicate Tab: menu and Ctrl+Shift+K, from the origin's tab (a copy loads the origin again).
        self.key(ord("1"), over=browser)
        loads = self.origin_loads()
        self.choose_from_menu_bar(browser, "File", "Duplicate Tab")
        wait_for("five tabs after a duplicate", lambda: self.tab_count(browser) == 5)
        self.key(ord("K"), shift=True, over=browser)
        wait_for("six tabs after a duplicate by key", lambda: self.tab_count(browser) == 6)
        wait_for("the copies loaded the origin", lambda: self.origin_loads() >= loads + 2)

        # Reload Tab (menu, Ctrl+R, F5, toolbar) and Reload All Tabs (menu, Ctrl+Shift+R, toolbar): the origin sees
        # the loads.
        self.key(ord("1"), over=browser)
        for invoke in (lambda: self.choose_from_menu_bar(browser, "View", "Reload Tab"),
                       lambda: self.key(ord("r"), over=browser),
                       lambda: self.key(KEY_F5, control=False, over=browser),
                       lambda: self.pointer_click(wait_find(browser, "push button", "Reload Tab"))):
            loads = self.origin_loads()
            invoke()
            wait_for("a reload at the origin", lambda: self.origin_loads() == loads + 1)
        origin_tabs = 3  # the first tab and its two copies
        for invoke in (lambda: self.choose_from_menu_bar(browser, "View", "Reload All Tabs"),
                       lambda: self.key(ord("R"), shift=True, over=browser),
                       lambda: self.pointer_click(wait_find(browser, "push button", "Reload All Tabs"))):
            loads = self.origin_loads()
            invoke()
            wait_for("every origin tab reloaded", lambda: self.origin_loads() >= loads + origin_tabs)

        # Focus Address Bar (menu, Ctrl+L): after a click into the page, the address field takes the keys typed.
        address = wait_find(browser, "text", "Address")
        for invoke, letter in ((lambda: self.choose_from_menu_bar(browser, "View", "Focus Address Bar"), "q"),
                               (lambda: self.key(ord("l"), over=browser), "z")):
            pyatspi.Registry.generateMouseEvent(*centre_on_screen(wait_find(browser, "panel", "Page")), "b1c")
            time.sleep(0.3)
            invoke()
            self.key(ord(letter), control=False, over=browser)
            wait_for("'%s' typed into the address bar" % letter, lambda: letter in text_of(address))

        # Back and Forward (toolbar, View menu, Ctrl+[ and Ctrl+]): after a second page in the tab, the address
        # follows the history.
        second = self.stack.origin_url + "two"
        set_text(address, second)
        self.key(KEY_RETURN, control=False, over=browser)  # the address bar has the keyboard
        wait_for("the second page", lambda: text_of(address) == second)
        for back, forward in (
                (lambda: self.pointer_click(wait_find(browser, "push button", "Back")),
                 lambda: self.pointer_click(wait_find(browser, "push button", "Forward"))),
                (lambda: self.choose_from_menu_bar(browser, "View", "Back"),
                 lambda: self.choose_from_menu_bar(browser, "View", "Forward")),
                (lambda: self.key(ord("["), over=browser), lambda: self.key(ord("]"), over=browser))):
            back()
            wait_for("back on the first page", lambda: text_of(address) == self.stack.origin_url)
            forward()
            wait_for("forward on the second page", lambda: text_of(address) == second)

        # Zoom In, Zoom Out, Actual Size (menu and keys): the commands run while tabs are open.
        for item, keysym in (("Zoom In", ord("+")), ("Zoom Out", ord("-")), ("Actual Size", ord("0"))):
            self.choose_from_menu_bar(browser, "View", item)
            self.key(keysym, over=browser)
        self.assertEqual(self.tab_count(browser), 6)

        # Take Screenshot: the toolbar button first. The dialog proposes "Tamberlyne-<seconds>.png" in the desktop
        # folder; saved as proposed, the file lands there, the size of the page, and is shown in the file manager.
        self.pointer_click(wait_find(browser, "push button", "Take Screenshot"))
        dialog = self.save_dialog()
        field = wait_for("the file name field", lambda: next(
            (n for n in find_all(dialog, "text") if visible(n) and text_of(n).endswith(".png")), None))
        proposed = text_of(field)
        self.assertRegex(proposed, r"^Tamberlyne-\d{10}\.png$")
        click(button(dialog, "Save"))
        on_desktop = os.path.join(self.desktop, proposed)
        wait_for("the screenshot on the desktop", lambda: os.path.exists(on_desktop))
        width, height = png_size(on_desktop)
        self.assertEqual((width, height), self.web_view_extents(browser))
        wait_for("the file shown in the file manager",
                 lambda: "file://" + on_desktop in self.file_manager.shown)

        # By key (Ctrl+Shift+S), into a folder typed in the dialog.
        elsewhere = os.path.join(self.stack.folder, "shots")
        os.makedirs(elsewhere)
        target = os.path.join(elsewhere, "page.png")
        self.key(ord("S"), shift=True, over=browser)
        self.save_as(self.save_dialog(), target)
        wait_for("the screenshot where the dialog was told", lambda: os.path.exists(target))
        self.assertEqual(png_size(target), (width, height))
        # From the View menu, onto the same file: replaced once the user confirms.
        os.truncate(target, 0)
        self.choose_from_menu_bar(browser, "View", "Take Screenshot")
        self.save_as(self.save_dialog(), target)
        click(button(self.app, "Replace"))
        wait_for("the file replaced", lambda: os.path.getsize(target) > 0)
        self.assertEqual(png_size(target), (width, height))
        # A name typed without ".png" is saved with it, and one with another extension gets ".png" after it.
        for typed, saved in (("plain", "plain.png"), ("photo.jpg", "photo.jpg.png")):
            self.key(ord("S"), shift=True, over=browser)
            self.save_as(self.save_dialog(), os.path.join(elsewhere, typed))
            wait_for("the screenshot saved as " + saved, lambda: os.path.exists(os.path.join(elsewhere, saved)))
            self.assertEqual(png_size(os.path.join(elsewhere, saved)), (width, height))
            self.assertFalse(os.path.exists(os.path.join(elsewhere, typed)))
        # "page" names the existing "page.png": the replacement is asked about first. Cancel keeps the dialog open
        # and the file as it was; Replace then replaces it.
        os.truncate(target, 0)
        self.key(ord("S"), shift=True, over=browser)
        dialog = self.save_dialog()
        self.save_as(dialog, os.path.join(elsewhere, "page"))
        question = self.window("Replace File")
        wait_find(question, "label", "A file named “page.png” already exists.  Do you want to replace it?")
        click(button(question, "Cancel"))
        wait_for("the question gone", lambda: not visible(question), timeout=10)
        self.assertTrue(visible(dialog))
        self.assertEqual(os.path.getsize(target), 0)
        click(button(dialog, "Save"))
        click(button(self.window("Replace File"), "Replace"))
        wait_for("the file replaced", lambda: os.path.getsize(target) > 0)
        self.assertEqual(png_size(target), (width, height))
        self.assertFalse(os.path.exists(os.path.join(elsewhere, "page")))
        # Cancelled: nothing written. (The program writes only its error lines; the cancellation is an info line.)
        before = sorted(os.listdir(elsewhere)) + sorted(os.listdir(self.desktop))
        self.key(ord("S"), shift=True, over=browser)
        dialog = self.save_dialog()
        click(button(dialog, "Cancel"))
        wait_for("the dialog gone", lambda: not visible(dialog), timeout=10)
        self.assertEqual(sorted(os.listdir(elsewhere)) + sorted(os.listdir(self.desktop)), before)
        # A file that cannot be written: the error line, and nothing shown in the file manager.
        shown = list(self.file_manager.shown)
        self.key(ord("S"), shift=True, over=browser)
        self.save_as(self.save_dialog(), "/proc/tamberlyne-shot.png")
        wait_for("the failure line", lambda: self.output_lines("Screenshot save failed: "))
        self.assertEqual(self.file_manager.shown, shown)

        # About Tamberlyne and Check for Updates… from the Help menu.
        self.choose_from_menu_bar(browser, "Help", "About Tamberlyne")
        about = wait_for("the About panel", lambda: next(
            (f for f in self.app if f is not None and visible(f) and f.name.startswith("About")), None))
        self.key(KEY_ESCAPE, control=False, over=about)
        self.feed.mode = "current"
        self.choose_from_menu_bar(browser, "Help", "Check for Updates…")
        dialog = self.window("Check for Updates")
        wait_find(dialog, "label", "Tamberlyne is up to date")
        click(button(dialog, "OK"))

        # The "More" menu (opened with the pointer): each row opens its page in a new tab.
        for row in ("Contact Us", "Connect Us"):
            count = self.tab_count(browser)
            self.pointer_click(wait_for("the More button", lambda: next(
                (n for n in walk(browser) if n.name == "More" and n.getRoleName() in ("toggle button", "push button")),
                None)))
            self.activate(wait_find(self.app, "push button", row))
            wait_for("a tab for '%s'" % row, lambda: self.tab_count(browser) == count + 1)
            wait_for("its page's address", lambda: text_of(address).startswith("https://"))

        # Close Tab until one is left, then Close Tab asks to quit; Cancel keeps the window.
        while self.tab_count(browser) > 1:
            count = self.tab_count(browser)
            self.key(ord("w"), over=browser)
            wait_for("a tab closed", lambda: self.tab_count(browser) == count - 1)
        self.key(ord("w"), over=browser)
        wait_for("the quit question", lambda: self.window("Quit Tamberlyne"))
        click(button(self.app, "Cancel"))
        self.assertEqual(self.tab_count(browser), 1)
        self.assertEqual(self.quit_program(self.program, asks=True), 0)

    def web_view_extents(self, browser):
        """The page's size on screen: the area that shows the selected tab's web view."""
        extents = wait_find(browser, "panel", "Page").queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return extents.width, extents.height


class BurnCommandsTest(CommandsCase):
    """Burn IP and Reload on a tab of the built-in pool, by the toolbar, the View menu and Ctrl+Shift+B."""

    def test_burn_by_pointer_menu_and_key(self):
        browser = self.launch(0, vpn=True)  # 1 tab through the VPN
        wait_for("the first load", lambda: self.origin_loads() == 1)
        wait_for("the window titled by its tab's proxy", lambda: browser.name.startswith("127.0.2."))
        used = set(self.stack.seen())
        # Burn IP and Reload (toolbar, menu, Ctrl+Shift+B): a load through a proxy the tab did not use before.
        for invoke in (lambda: self.pointer_click(wait_find(browser, "push button", "Burn IP and Reload")),
                       lambda: self.choose_from_menu_bar(browser, "View", "Burn IP and Reload"),
                       lambda: self.key(ord("B"), shift=True, over=browser)):
            before = browser.name
            loads = self.origin_loads()
            invoke()
            wait_for("a burned reload", lambda: self.origin_loads() == loads + 1)
            wait_for("the tab through its new proxy", lambda: browser.name not in (before, "Tamberlyne"))
            burned = self.stack.seen()[-1]
            self.assertNotIn(burned, used)  # a proxy the tab never had
            used.add(burned)

        self.assertEqual(self.tab_count(browser), 1)


if __name__ == "__main__":
    run_cases(sys.modules[__name__])
