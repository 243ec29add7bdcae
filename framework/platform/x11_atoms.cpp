#include "framework/platform/x11_atoms.h"

#include <X11/Xlib.h>
#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace platform {
namespace {

static_assert(std::is_same_v<Atom, unsigned long>, "X11Atoms holds Xlib's atoms as unsigned long");

struct AtomRow {
  const char* name;
  unsigned long X11Atoms::*member;
};

// The table of names, sized by its own rows: a row too few or too many for the struct's members does not
// compile, where a std::array of a fixed size would fill a forgotten row with a null name.
template <std::size_t N>
constexpr std::array<AtomRow, N> AtomTable(AtomRow (&&rows)[N]) {
  static_assert(N * sizeof(unsigned long) == sizeof(X11Atoms), "the atom table needs one row for each atom");
  return std::to_array(std::move(rows));
}

constexpr auto kAtomRows = AtomTable({
    {"WM_DELETE_WINDOW", &X11Atoms::wmDeleteWindow},
    {"WM_PROTOCOLS", &X11Atoms::wmProtocols},
    {"WM_STATE", &X11Atoms::wmState},
    {"_NET_ACTIVE_WINDOW", &X11Atoms::netActiveWindow},
    {"_NET_WM_NAME", &X11Atoms::netWmName},
    {"UTF8_STRING", &X11Atoms::utf8String},
    {"_XEMBED", &X11Atoms::xembed},
    {"_XEMBED_INFO", &X11Atoms::xembedInfo},
    {"_NET_WM_PID", &X11Atoms::netWmPid},
    {"_NET_WM_WINDOW_TYPE", &X11Atoms::netWmWindowType},
    {"_NET_WM_WINDOW_TYPE_NORMAL", &X11Atoms::netWmWindowTypeNormal},
    {"_NET_WM_WINDOW_TYPE_DIALOG", &X11Atoms::netWmWindowTypeDialog},
    {"_NET_WM_STATE", &X11Atoms::netWmState},
    {"_NET_WM_STATE_MODAL", &X11Atoms::netWmStateModal},
    {"_NET_WM_STATE_FULLSCREEN", &X11Atoms::netWmStateFullscreen},
    {"_NET_CLIENT_LIST", &X11Atoms::netClientList},
});

// A row copied in place of another would leave one member at 0 with the count still right.
constexpr bool EachRowNamesItsOwnMember() {
  for (std::size_t i = 0; i < kAtomRows.size(); ++i) {
    if (kAtomRows[i].name == nullptr) {
      return false;
    }
    for (std::size_t j = i + 1; j < kAtomRows.size(); ++j) {
      if (kAtomRows[i].member == kAtomRows[j].member) {
        return false;
      }
    }
  }
  return true;
}
static_assert(EachRowNamesItsOwnMember(), "each atom has one row, with a name");

} // namespace

X11Atoms InternAtoms(Display* display) {
  std::array<char*, kAtomRows.size()> names{};
  std::array<Atom, kAtomRows.size()> values{};
  for (std::size_t i = 0; i < kAtomRows.size(); ++i) {
    names[i] = const_cast<char*>(kAtomRows[i].name);
  }
  XInternAtoms(display, names.data(), static_cast<int>(names.size()), False, values.data());
  X11Atoms atoms;
  for (std::size_t i = 0; i < kAtomRows.size(); ++i) {
    atoms.*kAtomRows[i].member = values[i];
  }
  return atoms;
}

} // namespace platform
