// The one place the program's version is written; the resource script and the code read it.
#pragma once

#define TESS_VERSION_MAJOR 1
#define TESS_VERSION_MINOR 0
#define TESS_VERSION_PATCH 0
#define TESS_VERSION_BUILD 23
#define TESS_VERSION_TEXT "1.0.0.23"
#define TESS_HOMEPAGE_URL "https://tessaloranth.example.org/"
