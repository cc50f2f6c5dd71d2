// The version of the library and both programs, and the application id: here
// and nowhere else (the build reads them from this file).
#pragma once

#define NORVANE_VERSION_MAJOR 0
#define NORVANE_VERSION_MINOR 1
#define NORVANE_VERSION_PATCH 0
#define NORVANE_APP_ID "org.norvane.Norvane"

#define NORVANE_VERSION_TEXT_(number) #number
#define NORVANE_VERSION_TEXT(number) NORVANE_VERSION_TEXT_(number)
#define NORVANE_VERSION \
    NORVANE_VERSION_TEXT(NORVANE_VERSION_MAJOR) "." NORVANE_VERSION_TEXT(NORVANE_VERSION_MINOR) "." NORVANE_VERSION_TEXT(NORVANE_VERSION_PATCH)
