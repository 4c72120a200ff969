/*
 * Holds the list of keys and mouse commands as one constant string, which the compiler joins from
 * a literal per line.
 */
#include "shell/key_help.h"

namespace orlesk::shell {

// Each piece brings its own newline; without it the next entry would run on in the same line.
// Descriptions start after 21 characters, and continuation lines are padded to match. The text
// binds nothing: messageFromSdlEvent reports a KeyDown only for keys that virtualKeyFromSdl has a
// code for, so a key added here needs one there too. The extern declaration in the header gives
// this const pointer external linkage.
const char* const kKeyHelp =
    "Keys and mouse in the window:\n"
    "  Space              next drawing mode\n"
    "  Tab                new random lights\n"
    "  F1                 trail mode on or off\n"
    "  F2                 next mesh source (file, built-in object, tetrahedron,\n"
    "                     revolved, tube, tube and revolved)\n"
    "  F3, keypad +       zoom in\n"
    "  F4, keypad -       zoom out\n"
    "  F5                 next texture-coordinate mapping\n"
    "  F6                 next bump map kind\n"
    "  F7                 next procedural texture\n"
    "  F8                 export the mesh as drawn to object.asc and object.3ds\n"
    "  F9                 profile sources: select the other profile\n"
    "  F11                stop or start the rotation\n"
    "  F12                next rotation axis\n"
    "  D                  displace the vertices along their normals by the texture\n"
    "  T                  subdivide the mesh\n"
    "  X                  load a 512 x 512 RAW RGB texture\n"
    "  left drag          profile sources: move a point in the panel, or turn\n"
    "                     the selected profile's part of the object\n"
    "  right drag         scroll the texture\n"
    "  Esc, close box     quit\n"
    "The window adds:\n"
    "  H                  show or hide this list over the picture\n"
    "  P, Print Screen    save the picture as orlesk-DATE-TIME.png here\n"
    "  Home               zoom so that the whole mesh shows at any angle\n"
    "  mouse wheel        zoom in or out, as F3 and F4\n"
    "  Backspace          previous drawing mode\n"
    "  O, drop a file     open another model as the model file\n";

}  // namespace orlesk::shell
