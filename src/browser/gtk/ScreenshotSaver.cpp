#include "browser/gtk/ScreenshotSaver.h"

#include <gio/gio.h>

#include <memory>

#include "core/ExceptionBoundary.h"
#include "core/GObjectPtr.h"
#include "core/GWeakPtr.h"
#include "core/Logger.h"

namespace tamberlyne::browser::gtk {
namespace {

constexpr const char* kSaveFailed = "Screenshot save failed: ";

struct DialogCall {
  std::function<void(std::optional<std::filesystem::path>)> answer;
};

// The chooser names its file field "Name"; ours reads "Save As:". The field's label is the one whose mnemonic
// widget is an editable field.
void labelNameField(GtkWidget* root, const char* text) {
  for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
    if (GTK_IS_LABEL(child)) {
      GtkWidget* target = gtk_label_get_mnemonic_widget(GTK_LABEL(child));
      if (target && GTK_IS_EDITABLE(target)) {
        gtk_label_set_text_with_mnemonic(GTK_LABEL(child), text);
        return;
      }
    }
    labelNameField(child, text);
  }
}

// Takes the dialog down and hands back its call, still to be answered (or not).
std::unique_ptr<DialogCall> closeDialog(GtkWindow* dialog, DialogCall* call) {
  std::unique_ptr<DialogCall> owned(call);
  g_signal_handlers_disconnect_by_data(dialog, call);
  gtk_window_destroy(dialog);  // the toolkit owns a toplevel until it is destroyed
  return owned;
}

void finishDialog(GtkWindow* dialog, DialogCall* call, std::optional<std::filesystem::path> chosen) {
  closeDialog(dialog, call)->answer(std::move(chosen));
}

// The question the chooser itself asks before it replaces a file, in its words, for the name with ".png" added.
// Replace answers the chooser with that file; Cancel leaves the chooser open.
void confirmReplacing(GtkWindow* chooser, DialogCall* call, const std::filesystem::path& file) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkWidget* question = gtk_message_dialog_new(
      chooser, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), GTK_MESSAGE_QUESTION,
      GTK_BUTTONS_NONE, "A file named \u201c%s\u201d already exists.  Do you want to replace it?",
      file.filename().c_str());
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(question), "The file already exists in \u201c%s\u201d.  Replacing it will overwrite its contents.",
      file.parent_path().filename().c_str());
  gtk_window_set_title(GTK_WINDOW(question), "Replace File");
  gtk_dialog_add_button(GTK_DIALOG(question), "_Cancel", GTK_RESPONSE_CANCEL);
  GtkWidget* replace = gtk_dialog_add_button(GTK_DIALOG(question), "_Replace", GTK_RESPONSE_ACCEPT);
  gtk_widget_add_css_class(replace, "destructive-action");
  gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_ACCEPT);
  G_GNUC_END_IGNORE_DEPRECATIONS
  // The question lives no longer than the chooser (it is destroyed with it), so the chooser and its call are still
  // there when the question is answered.
  struct Replacing {
    GtkWindow* chooser;
    DialogCall* call;
    std::filesystem::path file;
  };
  g_signal_connect_data(
      question, "response", G_CALLBACK(core::guardedCallback([](GtkDialog* asked, int response, Replacing* replacing) {
        const Replacing kept = *replacing;
        gtk_window_destroy(GTK_WINDOW(asked));  // frees `replacing`
        if (response == GTK_RESPONSE_ACCEPT) finishDialog(kept.chooser, kept.call, kept.file);
      })),
      new Replacing{chooser, call, file}, +[](gpointer data, GClosure*) { delete static_cast<Replacing*>(data); },
      static_cast<GConnectFlags>(0));
  gtk_window_present(GTK_WINDOW(question));
}

void askWithSaveDialog(GtkWindow* parent, const std::string& proposedName,
                       std::function<void(std::optional<std::filesystem::path>)> answer) {
  // The toolkit's own chooser, not a portal's: only ours can carry the "Save As:" label. It asks before it replaces
  // an existing file.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkWidget* dialog = gtk_file_chooser_dialog_new("Save Screenshot", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_create_folders(chooser, TRUE);
  g_autoptr(GtkFileFilter) png = gtk_file_filter_new();
  gtk_file_filter_set_name(png, "PNG image");
  gtk_file_filter_add_mime_type(png, "image/png");
  gtk_file_filter_add_suffix(png, "png");
  gtk_file_chooser_add_filter(chooser, png);  // takes its own reference
  const char* desktop = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
  if (desktop && g_file_test(desktop, G_FILE_TEST_IS_DIR)) {
    g_autoptr(GFile) folder = g_file_new_for_path(desktop);
    gtk_file_chooser_set_current_folder(chooser, folder, nullptr);
  }
  gtk_file_chooser_set_current_name(chooser, proposedName.c_str());
  G_GNUC_END_IGNORE_DEPRECATIONS
  labelNameField(dialog, "Save _As:");
  auto* call = new DialogCall{std::move(answer)};
  g_signal_connect(dialog, "response", G_CALLBACK(core::guardedCallback([](GtkDialog* shown, int response, DialogCall* c) {
                     std::optional<std::filesystem::path> chosen;
                     G_GNUC_BEGIN_IGNORE_DEPRECATIONS
                     if (response == GTK_RESPONSE_ACCEPT) {
                       g_autoptr(GFile) file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(shown));
                       g_autofree char* path = file ? g_file_get_path(file) : nullptr;
                       if (path) chosen = std::filesystem::path(path);
                     }
                     G_GNUC_END_IGNORE_DEPRECATIONS
                     if (chosen) {
                       const auto named = withPngExtension(*chosen);
                       // The chooser asked about the name as typed; a file under the name we add to is asked
                       // about here, and the chooser stays open when the user keeps it.
                       if (named != *chosen) {
                         std::error_code error;
                         const bool taken = std::filesystem::exists(named, error);
                         if (error) {
                           // A name that cannot be looked up (too long, or in a folder that cannot be searched)
                           // cannot be written either: the save fails there, and nothing is replaced unasked.
                           closeDialog(GTK_WINDOW(shown), c);
                           TB_LOG_ERROR(kSaveFailed + named.string() + ": " + error.message());
                           return;
                         }
                         if (taken) {
                           confirmReplacing(GTK_WINDOW(shown), c, named);
                           return;
                         }
                       }
                       chosen = named;
                     }
                     finishDialog(GTK_WINDOW(shown), c, std::move(chosen));
                   })),
                   call);
  gtk_window_present(GTK_WINDOW(dialog));
}

void openFolder(const std::filesystem::path& path) {
  g_autoptr(GFile) folder = g_file_new_for_path(path.parent_path().c_str());
  g_autofree char* uri = g_file_get_uri(folder);
  g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

ScreenshotSaver::ScreenshotSaver(AskForPath ask, WriteFile write, Reveal reveal, Clock clock)
    : ask_(std::move(ask)), write_(std::move(write)), reveal_(std::move(reveal)), clock_(std::move(clock)) {}

ScreenshotSaver ScreenshotSaver::forWindow(GtkWindow* parent) {
  // The window is held weakly: a dialog after the window closed has no parent rather than a dangling one.
  auto ask = [weakParent = core::GWeakPtr<GtkWindow>(parent)](
                 const std::string& name, std::function<void(std::optional<std::filesystem::path>)> answer) {
    const auto window = weakParent.lock();
    askWithSaveDialog(window.get(), name, std::move(answer));
  };
  return ScreenshotSaver(std::move(ask), writeFileInOnePiece, revealInFileManager);
}

void ScreenshotSaver::save(const PngBytes& png) {
  ask_(screenshotFileName(clock_()), [png, write = write_, reveal = reveal_](std::optional<std::filesystem::path> path) {
    if (!path) {
      TB_LOG_INFO("Screenshot save cancelled by user");
      return;
    }
    if (auto error = write(*path, png)) {
      TB_LOG_ERROR(kSaveFailed + *error);
      return;
    }
    TB_LOG_INFO("Screenshot saved: " + path->string());
    reveal(*path);
  });
}

BrowserWindowState::ScreenshotSaver ScreenshotSaver::asSaver() const {
  return [saver = *this](BrowserWindowState&, const PngBytes& png) mutable { saver.save(png); };
}

std::optional<std::string> writeFileInOnePiece(const std::filesystem::path& path, const PngBytes& bytes) {
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  g_autoptr(GError) error = nullptr;
  const gboolean written =
      g_file_replace_contents(file, reinterpret_cast<const char*>(bytes.data()), bytes.size(), nullptr, FALSE,
                              G_FILE_CREATE_NONE, nullptr, nullptr, &error);
  if (written) return std::nullopt;
  return std::string(error ? error->message : "unknown error");
}

void revealInFileManager(const std::filesystem::path& path) {
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  g_autofree char* uri = g_file_get_uri(file);
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) {
    openFolder(path);
    return;
  }
  const char* uris[] = {uri, nullptr};
  auto* folderPath = new std::filesystem::path(path);
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      core::guardedCallback([](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::filesystem::path> revealed(static_cast<std::filesystem::path*>(data));
        g_autoptr(GError) error = nullptr;
        g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (reply) return;
        openFolder(*revealed);  // no file manager on the bus: at least open the folder
      }),
      folderPath);
}

}  // namespace tamberlyne::browser::gtk
