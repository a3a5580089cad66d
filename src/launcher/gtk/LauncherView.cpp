/*
 * Builds the launcher form's widgets once and then keeps them in step with a LauncherForm. Every
 * control writes into the form's view model and then calls userChanged, which dismisses any launch
 * refusal and re-reads the whole state in refresh. refresh also runs on each signalChanged from
 * the form, and it ends by emitting refreshed_ so a listener can resize around the new layout. The
 * pickers and the launch button are managed children held by raw pointer. The VPN picker exists
 * only if the view model listed VPNs when the view was built, so refresh checks it for null.
 */
#include "launcher/gtk/LauncherView.h"

#include "design/AppTypography.h"
#include "design/StyleSheet.h"
#include "design/gtk/CardContainer.h"
#include "design/gtk/TamberlyneDivider.h"
#include "design/gtk/TamberlyneLogoMark.h"
#include "launcher/gtk/Accessibility.h"
#include "proxy/VPNConfiguration.h"

namespace tamberlyne::launcher::gtk {
namespace {

using design::TypographyRole;
constexpr int kRowSpacing = 8;    // the rows' default spacing
constexpr int kFormPadding = 16;  // the form's default padding on every edge
constexpr int kPickerWidth = 110;

// colour is a CSS class name; the role adds its own font class beside it.
void style(Gtk::Widget& widget, const char* colour, TypographyRole role) {
  widget.add_css_class(colour);
  widget.add_css_class(design::StyleSheet::fontClass(role));
}

Gtk::Label& rowLabel(const Glib::ustring& text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_use_markup(false);
  label->set_halign(Gtk::Align::START);
  style(*label, "tb-text-primary", TypographyRole::textBody1);
  return *label;
}

// An empty box that takes all spare width, pushing what follows to the trailing edge, and is never
// narrower than the row spacing.
Gtk::Widget& spacer() {
  auto* box = Gtk::make_managed<Gtk::Box>();
  box->set_hexpand(true);
  box->set_size_request(kRowSpacing, -1);
  return *box;
}

// A label, a flexible space and the control at the trailing edge.
Gtk::Box& row(const Glib::ustring& label, Gtk::Widget& control) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, kRowSpacing);
  box->set_valign(Gtk::Align::CENTER);
  box->append(rowLabel(label));
  box->append(spacer());
  control.set_valign(Gtk::Align::CENTER);
  box->append(control);
  return *box;
}

Gtk::Box& column(int spacing) { return *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, spacing); }

Gtk::Widget& card(Gtk::Widget& content) {
  auto* container = Gtk::make_managed<design::gtk::CardContainer>(20);
  container->setContent(content);
  return *container;
}

}  // namespace

LauncherView::LauncherView(std::unique_ptr<LauncherForm> form)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 14), form_(std::move(form)) {
  add_css_class("tb-launcher-form");
  // kWidth counts the margin on both sides, so the content asks for 500 − 2 × 16 = 468 and the
  // margins bring the total back to the 500 the root measures at.
  set_size_request(kWidth - 2 * kFormPadding, -1);
  set_halign(Gtk::Align::CENTER);
  set_valign(Gtk::Align::START);
  set_margin(kFormPadding);
  append(header());
  append(addressCard());
  append(vpnCard());

  launch_ = Gtk::make_managed<design::gtk::TamberlyneAppButton>(
      "Launch", design::gtk::TamberlyneAppButton::ButtonType::primaryLarge, design::CustomWidth::full(), 38, true,
      [this] { form_->launchBrowser(); });
  launch_->set_margin_top(10);
  append(*launch_);
  // Under the button, so the button stays where it was pressed; the window grows to show it at once.
  refusal_.set_transition_type(Gtk::RevealerTransitionType::NONE);
  append(refusal_);

  formConnection_ = form_->signalChanged().connect([this] { refresh(); });
  // GTK emits map each time the widget becomes mapped, so the form's appear runs again after every
  // hide and show.
  signal_map().connect([this] { form_->appear(); });
  // Comes last because refresh reads tabs_, region_ and launch_ through pointers that the card
  // builders and the button step above set.
  refresh();
}

LauncherView::~LauncherView() = default;

Gtk::Widget& LauncherView::header() {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, kRowSpacing);
  auto* greeting = Gtk::make_managed<Gtk::Label>("Welcome, User");
  greeting->set_use_markup(false);
  style(*greeting, "tb-text-primary", TypographyRole::title1);
  box->append(*greeting);
  box->append(spacer());
  auto* logo = Gtk::make_managed<design::gtk::TamberlyneLogoMark>(
      38, design::gtk::TamberlyneLogoMark::AlignmentStyle::leading);
  logo->set_valign(Gtk::Align::CENTER);
  box->append(*logo);
  return *box;
}

Gtk::Widget& LauncherView::addressCard() {
  auto& content = column(20);
  address_.set_hexpand(true);
  // The edit reaches the view model before refresh, so refresh finds the same text in the field
  // and leaves it alone.
  address_.signalTextEdited().connect([this](const Glib::ustring& text) {
    form_->viewModel().setLauncherAddress(text);
    userChanged();
  });
  content.append(address_);

  tabs_ = Gtk::make_managed<design::gtk::TamberlyneMenuPicker<LauncherTabPreset>>(
      form_->availableTabPresets(), [](const LauncherTabPreset& preset) {
        // Each preset is labelled with its tab count in decimal; a preset with 4 tabs shows "4".
        return Glib::ustring(std::to_string(tabCount(preset)));
      },
      kPickerWidth);
  setAccessibleName(tabs_->dropDown(), "No. of Tabs");
  tabs_->signalSelected().connect([this](const LauncherTabPreset& preset) {
    form_->viewModel().setNumberOfTabs(preset);
    userChanged();
  });
  content.append(row("No. of Tabs", *tabs_));
  return card(content);
}

Gtk::Widget& LauncherView::vpnCard() {
  auto& content = column(20);
  auto& vm = form_->viewModel();

  auto* premiumRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, kRowSpacing);
  premiumRow->append(premium_);
  premiumRow->append(rowLabel("Premium Proxy"));
  premium_.signalToggled().connect([this](bool on) {
    form_->viewModel().togglePremiumProxy(on);
    userChanged();  // a refused switch goes back
  });
  content.append(*premiumRow);

  spinner_.set_size_request(16, 16);
  setAccessibleName(spinner_, "Loading premium proxies…");
  statusText_.set_use_markup(false);
  statusText_.set_wrap(true);
  statusText_.set_xalign(0);
  statusText_.set_hexpand(true);
  style(statusText_, "tb-text-secondary", TypographyRole::textBody1);
  statusRow_.set_valign(Gtk::Align::CENTER);
  statusRow_.append(spinner_);
  statusRow_.append(statusText_);
  content.append(statusRow_);

  content.append(*Gtk::make_managed<design::gtk::TamberlyneDivider>(1, 0, 0));

  vpn_.signalToggled().connect([this](bool on) {
    form_->viewModel().toggleVPN(on);
    userChanged();
  });
  content.append(row("VPN Status", vpn_));

  auto& section = column(6);
  // Chosen once, here. With no VPNs, a dash label takes the picker's place and vpnPicker_ stays
  // null. refresh never builds a picker, so VPNs that appear later add none.
  if (vm.availableVPNs().empty()) {
    style(noVPN_, "tb-text-secondary", TypographyRole::textBody1);
    section.append(row("Select VPN", noVPN_));
  } else {
    // A copy by value, captured by value, so the label callback keeps its own list of
    // configurations for as long as the picker lives.
    const auto configurations = form_->configuration().vpnConfigurations;
    vpnPicker_ = Gtk::make_managed<design::gtk::TamberlyneMenuPicker<proxy::VPNType>>(
        vm.availableVPNs(),
        [configurations](const proxy::VPNType& vpn) {
          return Glib::ustring(proxy::vpnDisplayName(configurations, vpn));
        },
        kPickerWidth);
    setAccessibleName(vpnPicker_->dropDown(), "Select VPN");
    vpnPicker_->signalSelected().connect([this](const proxy::VPNType& vpn) {
      form_->viewModel().selectVPN(vpn);
      userChanged();
    });
    section.append(row("Select VPN", *vpnPicker_));
  }
  poolMissing_.set_use_markup(false);
  poolMissing_.set_wrap(true);
  poolMissing_.set_xalign(0);
  poolMissing_.set_halign(Gtk::Align::FILL);
  poolMissing_.set_hexpand(true);
  style(poolMissing_, "tb-text-secondary", TypographyRole::textBody1);
  section.append(poolMissing_);
  content.append(section);

  // The region options taken now are only a starting list; refresh replaces them whenever the
  // allowed regions change.
  region_ = Gtk::make_managed<design::gtk::TamberlyneMenuPicker<proxy::RegionType>>(
      vm.allowedRegions(), [](const proxy::RegionType& region) { return Glib::ustring(proxy::toString(region)); },
      kPickerWidth);
  setAccessibleName(region_->dropDown(), "Select Region");
  region_->signalSelected().connect([this](const proxy::RegionType& region) {
    form_->viewModel().selectRegion(region);
    userChanged();  // a region the VPN does not offer goes back
  });
  content.append(row("Select Region", *region_));
  return card(content);
}

void LauncherView::refresh() {
  const auto& vm = form_->viewModel();
  const auto& s = vm.settings.get();
  // Setting the text only when it differs avoids rewriting what the user is typing in the same
  // field.
  if (address_.text().raw() != s.address) address_.setText(s.address);
  tabs_->setSelection(s.numberOfTabs);

  premium_.show(s.isPremiumProxyEnabled, form_->isPremiumToggleDisabled());
  const auto line = form_->statusLine();
  // A hidden kind hides the whole row, and loading shows the spinner and spins it. Any other kind
  // shows the text alone.
  statusRow_.set_visible(line.kind != PremiumStatusLine::Kind::hidden);
  spinner_.set_visible(line.kind == PremiumStatusLine::Kind::loading);
  spinner_.setSpinning(line.kind == PremiumStatusLine::Kind::loading);
  statusText_.set_text(line.text);

  vpn_.show(s.isVPNEnabled, form_->isVPNSwitchDisabled());
  if (vpnPicker_) {
    vpnPicker_->setSelection(form_->shownVPN());
    vpnPicker_->setDisabled(form_->isVPNPickerDisabled());
  }
  poolMissing_.set_visible(vm.isBuiltInPoolMissing());
  const auto regions = vm.allowedRegions();
  // Options are replaced only when the list differs, and the selection is set after that so it
  // lands on the current options.
  if (regions != region_->options()) region_->setOptions(regions);
  region_->setSelection(form_->shownRegion());
  region_->setDisabled(form_->isRegionPickerDisabled());

  launch_->setDisabled(!vm.canLaunch());
  refusal_.say(form_->launchRefusal());
  // Emitted last, after every visibility and text change, so a height measured in response sees
  // the final layout.
  refreshed_.emit();
}

void LauncherView::userChanged() {
  // Dismissing before the refresh lets that same refresh clear the refusal notice.
  form_->dismissLaunchRefusal();
  refresh();
}

}  // namespace tamberlyne::launcher::gtk
