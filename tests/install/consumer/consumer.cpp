// A program with folders core/ and platform/ of its own beside the installed
// library: both its headers and the library's are found, in any flag order.
#include <cstdio>

#include <core/progress.h>
#include <platform/stream.h>
#include <norvane/core/progress.h>
#include <norvane/hash/md5_hash.h>
#include <norvane/platform/stream.h>
#include <norvane/version.h>

int main()
{
    norvane::TProgressEvent event;
    (void)event;
    std::printf("%s, %s, NORVANE %s\n", consumer::ProgressName, consumer::StreamName, NORVANE_VERSION);
    return 0;
}
