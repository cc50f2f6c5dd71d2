// Loading the windows' layouts and naming their components.
#include "norvane/app/forms.h"

#include "app/window_layouts.h"
#include "norvane/platform/exceptions.h"

namespace norvane {
namespace {

// Loads the layout into `owner` first, so that the named references below can bind.
TComponent& Loaded(TComponent& owner, const TWindowLayout& layout) {
    LoadLayout(owner, layout);
    return owner;
}

// A missing name and a component of another type end alike, in the exception, so the reference
// that comes back is bound to a T. The component stays with its owner.
template <class T>
T& Named(const TComponent& owner, const char* name) {
    if (auto* component = dynamic_cast<T*>(owner.FindComponent(name))) return *component;
    throw Exception(std::string("Component ") + name + " not found");
}

}  // namespace

// Members are initialised in the order the class declares them, not the order written here.
// EHashKey must stay the first declared: its initialiser loads the layout, and a reference bound
// before it would find no component and throw.
TMainWindowComponents::TMainWindowComponents()
    : EHashKey(Named<TEdit>(Loaded(*this, MainWindowLayout()), "EHashKey")),
      Edit1(Named<TEdit>(*this, "Edit1")),
      Edit2(Named<TEdit>(*this, "Edit2")),
      CipherManager1(Named<TCipherManager>(*this, "CipherManager1")),
      CipherManager2(Named<TCipherManager>(*this, "CipherManager2")),
      CipherManager3(Named<TCipherManager>(*this, "CipherManager3")),
      CipherManager4(Named<TCipherManager>(*this, "CipherManager4")),
      OpenDialog1(Named<TFileDialog>(*this, "OpenDialog1")),
      SaveDialog1(Named<TFileDialog>(*this, "SaveDialog1")) {}

// Password carries the loading here, so it must remain the first member declared.
TPasswordDialogComponents::TPasswordDialogComponents()
    : Password(Named<TEdit>(Loaded(*this, PasswordDialogLayout()), "Password")),
      HashManager1(Named<THashManager>(*this, "HashManager1")),
      HashManager2(Named<THashManager>(*this, "HashManager2")),
      MD5Component1(Named<TMD5Component>(*this, "MD5Component1")) {}

}  // namespace norvane
