// The file type database inside the program, for a system that has no copy
// of its own (Windows): libmagic's compiled database, as it was at build time.
#include "app/magic/magic_database.h"

// The assembler takes the file as it is; no C array of eight megabytes to compile.
asm(".section .rdata,\"dr\"\n"
    ".balign 8\n"
    ".globl norvane_magic_database_begin\n"
    ".globl norvane_magic_database_end\n"
    "norvane_magic_database_begin:\n"
    ".incbin \"" NORVANE_MAGIC_DATABASE
    "\"\n"
    "norvane_magic_database_end:\n"
    ".text\n");

extern "C" const unsigned char norvane_magic_database_begin[];
extern "C" const unsigned char norvane_magic_database_end[];

namespace norvane {

std::span<const unsigned char> MagicDatabase() {
    return {norvane_magic_database_begin, norvane_magic_database_end};
}

}  // namespace norvane
