// The window layouts. The managers' class names are resolved against the
// registries while a window is loaded; three of the four cipher names are not
// registered and so run the default cipher, on which every file depends.
// The file dialogs' one filter, "All files", matches every name: "*.*" would
// hide the names without an extension, common on this system. "Decrypt file"
// asks for a file that exists: it rewrites the file in place, so a dialog that
// saves under a new name would serve no purpose.
#include "app/window_layouts.h"

namespace norvane {

const TWindowLayout& MainWindowLayout() {
    static const TWindowLayout layout = {
        {"EHashKey", "TEdit", {{"Text", "Gray Oak"}}, {}},
        {"Edit1", "TEdit", {{"Text", "Edit1"}}, {}},
        {"Edit2", "TEdit", {{"Text", "Edit2"}}, {}},
        {"CipherManager1", "TCipherManager", {{"Mode", "cmOFB"}}, {{"Cipher", "TCipher_IDEA"}}},
        {"OpenDialog1", "TOpenDialog", {{"Title", "Select file to ENCRYPT"}, {"Filter", "All files|*"}}, {}},
        {"CipherManager2", "TCipherManager", {{"Mode", "cmOFB"}}, {{"Cipher", "TCipher_3TDES"}}},
        {"CipherManager3", "TCipherManager", {{"Mode", "cmOFB"}}, {{"Cipher", "TCipher_NewDES"}}},
        {"CipherManager4", "TCipherManager", {{"Mode", "cmOFB"}}, {{"Cipher", "TCipher_Rijndael"}}},
        {"SaveDialog1", "TSaveDialog",
         {{"Kind", "Open"}, {"Title", "Select file to DECRYPT"}, {"Options", "ofFileMustExist"}, {"Filter", "All files|*"}},
         {}},
    };
    return layout;
}

const TWindowLayout& PasswordDialogLayout() {
    static const TWindowLayout layout = {
        {"Password", "TEdit", {{"Text", ""}}, {}},
        {"HashManager1", "THashManager", {}, {{"Hash", "THash_Sapphire320"}}},
        {"HashManager2", "THashManager", {}, {{"Hash", "THash_Snefru"}}},
        {"MD5Component1", "TMD5Component", {}, {}},
    };
    return layout;
}

}  // namespace norvane
