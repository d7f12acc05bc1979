// assetgen: the developer tools that list the bundle's resources.
//
//   assetgen [--bundle DIR] [--home DIR] catalogue [--name N] [--suffix S] [--types png,jpg,plist]
//       "hires"/"lowres" catalogue and size report of the bundle's files by type,
//       into Documents/xcelGenerator (and the catalogue into Documents/plistGenerator)
//   assetgen [--bundle DIR] [--home DIR] refresh FOLDER CATALOGUE
//       the bundle catalogue CATALOGUE refreshed from FOLDER's pictures, as FOLDER/AAAAA.plist
//   assetgen [--bundle DIR] [--home DIR] assets [--from FOLDER] [--merge FILE.plist]
//       the "Assets" dictionary of the files under FOLDER (default: the bundle),
//       into Library/Caches/Plist/Assets.plist
//
// --home is the application home (Documents, Library/Caches) the files go to.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AssetPlistGenerator.h"
#include "foundation/AppPaths.h"
#include "foundation/PlistValue.h"
#include "vnAssetPlistGenerator.h"

namespace {

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--bundle DIR] [--home DIR] catalogue [--name N] [--suffix S] [--types a,b,c]\n"
                 "       %s [--bundle DIR] [--home DIR] refresh FOLDER CATALOGUE\n"
                 "       %s [--bundle DIR] [--home DIR] assets [--from FOLDER] [--merge FILE.plist]\n",
                 program, program, program);
    return 2;
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    for (size_t at = text.find(','); at != std::string::npos; at = text.find(',', start)) {
        items.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    items.push_back(text.substr(start));
    return items;
}

}  // namespace

int main(int argc, char** argv) {
    int i = 1;
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
        if (!std::strcmp(argv[i], "--bundle"))
            ns::setBundlePath(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--home"))
            ns::setAppHomePath(argv[i + 1]);
        else
            return usage(argv[0]);
    }
    if (i >= argc) return usage(argv[0]);
    std::string command = argv[i++];
    std::vector<std::string> args(argv + i, argv + argc);

    if (command == "catalogue") {
        std::string name = "resources", suffix = "@2x";
        std::vector<std::string> types{"png", "jpg", "plist"};
        for (size_t a = 0; a < args.size(); a += 2) {
            if (a + 1 >= args.size()) return usage(argv[0]);
            if (args[a] == "--name")
                name = args[a + 1];
            else if (args[a] == "--suffix")
                suffix = args[a + 1];
            else if (args[a] == "--types")
                types = splitList(args[a + 1]);
            else
                return usage(argv[0]);
        }
        return vnAssetPlistGenerator().generatePlistForResourceType(types, suffix, name) ? 0 : 1;
    }
    if (command == "refresh") {
        if (args.size() != 2) return usage(argv[0]);
        return vnAssetPlistGenerator().createNewPlistFromPath(args[0], args[1]) ? 0 : 1;
    }
    if (command == "assets") {
        std::string from;
        PlistValue merge;
        for (size_t a = 0; a < args.size(); a += 2) {
            if (a + 1 >= args.size()) return usage(argv[0]);
            if (args[a] == "--from") {
                from = args[a + 1];
            } else if (args[a] == "--merge") {
                merge = PlistValue::readFile(args[a + 1]);
                if (!merge.isDict()) {
                    std::fprintf(stderr, "assetgen: %s is not a dictionary plist\n", args[a + 1].c_str());
                    return 1;
                }
            } else {
                return usage(argv[0]);
            }
        }
        AssetPlistGenerator generator;
        bool ok = from.empty() ? generator.generatePlistFromBuildWithMerging(merge)
                               : generator.generatePlistFromPath(from, merge);
        return ok ? 0 : 1;
    }
    return usage(argv[0]);
}
