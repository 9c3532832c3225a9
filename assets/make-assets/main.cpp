// make-assets: draws the map icons and the glyph strip and writes icons.png and
// font.png into the given folder (by default the current one), with the
// program's own icon at the sizes the desktop uses (overseer-48.png,
// overseer-64.png, overseer-128.png). The output is the same, byte for byte,
// on every run:
//
//   build/default/bin/make-assets assets
#include <cstdio>
#include <string>

#include "AppIcon.h"
#include "Icons.h"
#include "Raster.h"
#include "Typeface.h"

int main(int argc, char** argv) {
    using namespace overseer::assets;
    std::string folder = argc > 1 ? argv[1] : ".";
    IconSheetPicture icons = makeIconSheet();
    if (writePngRgba(folder + "/icons.png", icons.width, icons.height, icons.rgba) != 0) {
        std::fprintf(stderr, "make-assets: cannot write %s/icons.png\n", folder.c_str());
        return 1;
    }
    FontSheet font = makeFontSheet();
    if (writePngGrey(folder + "/font.png", font.width, font.height, font.grey) != 0) {
        std::fprintf(stderr, "make-assets: cannot write %s/font.png\n", folder.c_str());
        return 1;
    }
    for (int size : {48, 64, 128}) {
        AppIconPicture icon = makeAppIcon(size);
        const std::string path = folder + "/overseer-" + std::to_string(size) + ".png";
        if (writePngRgba(path, icon.size, icon.size, icon.rgba) != 0) {
            std::fprintf(stderr, "make-assets: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
