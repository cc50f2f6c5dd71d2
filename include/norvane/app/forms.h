// The forms: the component sets of the two windows that act (Form1 and
// PasswordDlg), built from the windows' layouts, with named access to each.
#pragma once

#include "norvane/app/app_components.h"
#include "norvane/hash/md5_component.h"
#include "norvane/managers/cipher_manager.h"
#include "norvane/managers/hash_manager.h"

namespace norvane {

// Form1's components: hidden text holders, cipher managers, file dialogs.
class TMainWindowComponents : public TComponent {
public:
    TMainWindowComponents();
    const char* ClassName() const override { return "TForm1"; }

    TEdit& EHashKey;
    TEdit& Edit1;
    TEdit& Edit2;
    TCipherManager& CipherManager1;
    TCipherManager& CipherManager2;
    TCipherManager& CipherManager3;
    TCipherManager& CipherManager4;
    TFileDialog& OpenDialog1;
    TFileDialog& SaveDialog1;
};

// PasswordDlg's components: the password field, two hash managers, the MD5 component.
class TPasswordDialogComponents : public TComponent {
public:
    TPasswordDialogComponents();
    const char* ClassName() const override { return "TPasswordDlg"; }

    TEdit& Password;
    THashManager& HashManager1;
    THashManager& HashManager2;
    TMD5Component& MD5Component1;
};

}  // namespace norvane
