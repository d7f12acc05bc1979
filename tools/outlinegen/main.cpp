// outlinegen: turns the cookie-shape polygon listings (.rtf) of a folder into
// the outline list Documents/_VERTEX/PACKAGENAME_vertex.plist.
//
//   outlinegen [--bundle DIR] [--home DIR]
//
// DIR of --bundle holds the listings (default: the bundle folder); --home is
// the application home whose Documents folder receives the list.
#include <cstdio>
#include <cstring>
#include <string>

#include "PlistVertexGenerator.h"
#include "foundation/AppPaths.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--bundle") && hasValue) {
            ns::setBundlePath(argv[++i]);
        } else if (!std::strcmp(argv[i], "--home") && hasValue) {
            ns::setAppHomePath(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--bundle DIR] [--home DIR]\n", argv[0]);
            return 2;
        }
    }
    return PlistVertexGenerator().generate() ? 0 : 1;
}
