// The window layouts. The managers' class names are resolved against the
// registries while a window is loaded; three of the four cipher names are not
// registered and so run the default cipher, on which every file depends.
#include "app/window_layouts.h"

namespace norvane {

const TWindowLayout& MainWindowLayout() {
    static const TWindowLayout layout = {
        {"CipherManager1", "TCipherManager", {{"Mode", "cmOFB"}}, {{"Cipher", "TCipher_IDEA"}}},
        {"CipherManager2", "TCipherManager", {{"Mode", "cmOFB"}}, {{"Cipher", "TCipher_3TDES"}}},
        {"CipherManager3", "TCipherManager", {{"Mode", "cmOFB"}}, {{"Cipher", "TCipher_NewDES"}}},
        {"CipherManager4", "TCipherManager", {{"Mode", "cmOFB"}}, {{"Cipher", "TCipher_Rijndael"}}},
    };
    return layout;
}

}  // namespace norvane
