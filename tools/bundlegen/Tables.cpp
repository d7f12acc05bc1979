/*
 * Builds every property list of the game's bundle from the item catalogue and fixed tables, and
 * writes each one as XML under the output folder. The five item kinds are walked in id order and
 * numbered from 1 in each table, so key "k" names the same item in the thumbnail tables of each
 * package state and in the full tables. The thumbnail tables differ between states only in which
 * cells are locked. soundEntries and packageListEntries are function-local statics built on first
 * call, which the language serialises across threads, so the writers can run as independent jobs
 * in any order.
 */
#include "Tables.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "Catalogue.h"
#include "Output.h"
#include "Plist.h"
#include "text/FontTable.h"

namespace bundlegen {

namespace {

// Each table lands at "<name>.plist" in the output folder, so a caller passes the bare table name,
// for example "Sprites" becomes "Sprites.plist".
void writePlist(const std::string& name, const Plist& p) { p.writeXML(outputPath(name + ".plist")); }

// Gives the suffix of a thumbnail table's file name for a package state. Every case returns, so
// the trailing empty string is reached only for a value outside the four enumerators.
const char* stateSuffix(PackageState s) {
    switch (s) {
        case PackageState::Lite: return "_lite";
        case PackageState::Package1: return "_liteAndPackage1";
        case PackageState::Package2: return "_liteAndPackage2";
        case PackageState::All: return "_allPackages";
    }
    return "";
}

// The exact file names the game reads, misspellings included.
std::string fullTableName(const std::string& table, PackageState s) {
    // Only two full-table names exist: Package2 gives the "_liteAndPackage2" form and every other
    // state falls to the all-packages form. "color" also drops the final "s" there, so ("shape",
    // All) gives "shapeActual_allPackages" while ("color", All) gives "colorActual_allPackage".
    bool p2 = s == PackageState::Package2;
    if (table == "color") return p2 ? "colorActual_liteAndPackage2" : "colorActual_allPackage";
    return table + (p2 ? "Actual_liteAndPackage2" : "Actual_allPackages");
}
// ("ingredients", Lite) gives "ingredientsThumbanail_lite" and ("color", Lite) gives
// "colorThumbnail_lite". Only ("color", All) skips stateSuffix and gives
// "colorThumbnail_allPackage" instead of "_allPackages".
std::string thumbnailTableName(const std::string& table, PackageState s) {
    if (table == "color" && s == PackageState::All) return "colorThumbnail_allPackage";
    std::string base = table == "ingredients" ? "ingredientsThumbanail" : table + "Thumbnail";
    return base + stateSuffix(s);
}

// One picture cell of a thumbnail table. The locked flag is stored as the integer 1 or 0, and
// "type" is "image", unlike the dough cells, which use "color" and carry channels.
Plist thumbEntry(int id, bool locked, const std::string& name, const std::string& image) {
    return Plist::dict()
        .set("id", id)
        .set("isLocked", locked ? 1 : 0)
        .set("name", name)
        .set("type", "image")
        .set("image", image);
}

// The four states for which thumbnail tables exist; writeItemCatalogues writes five files for
// each, twenty in all.
const PackageState kStates[] = {PackageState::Lite, PackageState::Package1, PackageState::Package2,
                                PackageState::All};

// Formats with one decimal and rounding: 12.34 gives "12.3" and 5 gives "5.0". snprintf cuts
// longer results to fit the 32-byte buffer.
std::string decimal(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

}  // namespace

// Built once on first call. The order here is the order in which main queues the sound jobs. Only
// "cookieBGM" sets music, which writeSoundTable turns into type 2.
const std::vector<SoundEntry>& soundEntries() {
    static const std::vector<SoundEntry> v = {
        {"tappingEffect", "tap.wav"},
        {"itemSelectedEffect", "itemSelected.wav"},
        {"addIngredientEffect", "addIngredient.wav"},
        {"mixingEffect", "mixing.wav"},
        {"finishMixingEffect", "finishMixing.wav"},
        {"dialSetEffect", "dialSet.wav"},
        {"clockTimerEffect", "clockTimer.wav"},
        {"finishBakingEffect", "finishBaking.wav"},
        {"addToppingEffect", "addTopping.wav"},
        {"eatingEffect", "eating.wav"},
        {"cookieBGM", "cookieBGM.wav", true},
    };
    return v;
}

void writeAssetCatalogue(const std::vector<AssetPicture>& pictures, const std::vector<SheetJob>& sheets) {
    std::map<std::string, std::pair<std::string, std::string>> entries;  // key -> (hires, lowres)
    for (const AssetPicture& p : pictures)
        entries[p.picture.name] = {p.picture.name + "@hd.png", p.hdOnly ? "" : p.picture.name + ".png"};
    for (const SheetJob& s : sheets) entries[s.name] = {s.name + "@hd.pvr.ccz", s.name + ".pvr.ccz"};
    Plist root = Plist::dict();
    for (const auto& [key, files] : entries)
        root.set(key, Plist::dict().set("hires", files.first).set("lowres", files.second));
    writePlist("Sprites", root);
}

void writeItemCatalogues() {
    // The per-state tables are rebuilt from scratch on each pass; only isLocked reads s.
    for (PackageState s : kStates) {
        // Thumbnail tables: one cell per item, keyed "1".."n", entry k has id k.
        Plist color = Plist::dict(), ingr = Plist::dict(), shape = Plist::dict(), frost = Plist::dict(),
              top = Plist::dict();
        // k counts the items in id order from 1, whatever ids they store, so the keys and "id"
        // values run "1".."n" with no gaps.
        int k = 0;
        for (const DoughFlavor* d : inIdOrder(doughFlavors())) {
            ++k;
            // Locking depends only on the item's pack and the state. The channels below add 65 and
            // cap at 255, so a stored red of 100 is written as 165 and one of 200 as 255.
            bool locked = isLocked(d->pack, s);
            // The cell shows (value - 65) / 255: the swatch values carry the 65.
            color.set(std::to_string(k), Plist::dict()
                                             .set("id", k)
                                             .set("isLocked", locked ? 1 : 0)
                                             .set("name", d->name)
                                             .set("type", "color")
                                             .set("redChannel", std::min(255, d->r + 65))
                                             .set("greenChannel", std::min(255, d->g + 65))
                                             .set("blueChannel", std::min(255, d->b + 65))
                                             .set("alphaChannel", 255)
                                             .set("image", thumbnailImage("flavor", d->name, d->pack)));
        }
        // k is reset before each kind, so each table numbers its own items from 1.
        k = 0;
        for (const Ingredient* i : inIdOrder(ingredients())) {
            ++k;
            ingr.set(std::to_string(k),
                     thumbEntry(k, isLocked(i->pack, s), i->name, thumbnailImage("ingredient", i->name, i->pack)));
        }
        k = 0;
        for (const CookieShape* c : inIdOrder(cookieShapes())) {
            ++k;
            shape.set(std::to_string(k),
                      thumbEntry(k, isLocked(c->pack, s), c->name, thumbnailImage("shape", c->name, c->pack)));
        }
        k = 0;
        for (const Frosting* f : inIdOrder(frostings())) {
            ++k;
            frost.set(std::to_string(k),
                      thumbEntry(k, isLocked(f->pack, s), f->name, thumbnailImage("frosting", f->name, f->pack)));
        }
        k = 0;
        for (const Topping* t : inIdOrder(toppings())) {
            ++k;
            top.set(std::to_string(k),
                    thumbEntry(k, isLocked(t->pack, s), t->name, thumbnailImage("toppings", t->name, t->pack)));
        }
        // For Package1 these names are "colorThumbnail_liteAndPackage1",
        // "ingredientsThumbanail_liteAndPackage1" and so on, the exact names the game reads.
        writePlist(thumbnailTableName("color", s), color);
        writePlist(thumbnailTableName("ingredients", s), ingr);
        writePlist(thumbnailTableName("shape", s), shape);
        writePlist(thumbnailTableName("frosting", s), frost);
        writePlist(thumbnailTableName("toppings", s), top);
    }
    // Full tables: every id that the thumbnails of their states list.
    for (PackageState s : {PackageState::All, PackageState::Package2}) {
        Plist color = Plist::dict(), ingr = Plist::dict(), shape = Plist::dict(), frost = Plist::dict(),
              top = Plist::dict();
        // Nothing in this loop reads s apart from the file names, so the All and Package2 full
        // tables hold the same entries. The dough channels here are the raw values, without the 65
        // added for the thumbnails.
        int k = 0;
        for (const DoughFlavor* d : inIdOrder(doughFlavors()))
            color.set(std::to_string(++k), Plist::dict()
                                               .set("name", d->name)
                                               .set("redChannel", d->r)
                                               .set("greenChannel", d->g)
                                               .set("blueChannel", d->b));
        k = 0;
        for (const Ingredient* i : inIdOrder(ingredients())) {
            ++k;
            // Only ingredient and topping entries carry an "id". The ingredient id is the integer
            // k, while topping ids are strings.
            ingr.set(std::to_string(k), Plist::dict().set("image", ingredientImage(*i)).set("id", k).set("name", i->name));
        }
        k = 0;
        for (const CookieShape* c : inIdOrder(cookieShapes()))
            shape.set(std::to_string(++k), Plist::dict().set("image", shapeImage(*c)).set("name", c->name));
        k = 0;
        for (const Frosting* f : inIdOrder(frostings()))
            frost.set(std::to_string(++k), Plist::dict().set("image", frostingImage(*f)).set("name", f->name));
        k = 0;
        for (const Topping* t : inIdOrder(toppings())) {
            // A topping at position 3 with 2 variants gives keys "3", "3_1" and "3_2". Entry "3"
            // shows variant 0 with hasSubToppings 1 and subToppings 3, which is variants + 1 and
            // counts the base. With 0 variants, both fields are 0 and no sub-entries follow.
            std::string id = std::to_string(++k);
            top.set(id, Plist::dict()
                            .set("image", toppingImage(*t, 0))
                            .set("id", id)
                            .set("name", t->name)
                            .set("hasSubToppings", t->variants ? 1 : 0)
                            .set("subToppings", t->variants ? t->variants + 1 : 0));
            // Each variant becomes its own entry with the parent's name and no sub-toppings of its
            // own.
            for (int v = 1; v <= t->variants; ++v) {
                std::string vid = id + "_" + std::to_string(v);
                top.set(vid, Plist::dict()
                                 .set("image", toppingImage(*t, v))
                                 .set("id", vid)
                                 .set("name", t->name)
                                 .set("hasSubToppings", 0)
                                 .set("subToppings", 0));
            }
        }
        writePlist(fullTableName("color", s), color);
        writePlist(fullTableName("ingredients", s), ingr);
        writePlist(fullTableName("shape", s), shape);
        writePlist(fullTableName("frosting", s), frost);
        writePlist(fullTableName("toppings", s), top);
    }
}

// Keyed by the name the game plays; "key" is the bundle file, and "type" is 2 for music and 1 for
// effects.
void writeSoundTable() {
    Plist root = Plist::dict();
    for (const SoundEntry& e : soundEntries())
        root.set(e.name, Plist::dict().set("key", e.file).set("type", e.music ? 2 : 1));
    writePlist("SoundData", root);
}

// Keyed by model identifier, which is unique per row, so repeated display names such as "iPad-3G
// (4G)" can coexist. The simulator rows carry resolution 0 and an empty version.
void writeDeviceTable() {
    struct Row {
        const char* model;
        int type;  // 1 phone, 2 music player, 3 tablet, 4 simulator
        int memory;
        int resolution;
        const char* version;
        const char* name;
    };
    const Row rows[] = {
        {"iPhone1,1", 1, 128, 1, "3.1.3", "iPhone 1G"},
        {"iPhone1,2", 1, 128, 1, "4.2.1", "iPhone 3G"},
        {"iPhone2,1", 1, 256, 1, "6.1.6", "iPhone 3GS"},
        {"iPhone3,1", 1, 512, 2, "7.1.2", "iPhone 4"},
        {"iPhone3,3", 1, 512, 2, "7.1.2", "Verizon iPhone 4"},
        {"iPhone4,1", 1, 512, 2, "9.3.6", "iPhone 4S"},
        {"iPod1,1", 2, 128, 1, "3.1.3", "iPod Touch 1G"},
        {"iPod2,1", 2, 128, 1, "4.2.1", "iPod Touch 2G"},
        {"iPod3,1", 2, 256, 1, "5.1.1", "iPod Touch 3G"},
        {"iPod4,1", 2, 256, 2, "6.1.6", "iPod Touch 4G"},
        {"iPad1,1", 3, 256, 3, "5.1.1", "iPad"},
        {"iPad2,1", 3, 512, 3, "9.3.5", "iPad 2 (WiFi)"},
        {"iPad2,2", 3, 512, 3, "9.3.5", "iPad 2 (GSM)"},
        {"iPad2,3", 3, 512, 3, "9.3.5", "iPad 2 (CDMA)"},
        {"iPad3,1", 3, 1024, 4, "9.3.6", "iPad-3G (WiFi)"},
        {"iPad3,2", 3, 1024, 4, "9.3.6", "iPad-3G (4G)"},
        {"iPad3,3", 3, 1024, 4, "9.3.6", "iPad-3G (4G)"},
        {"i386", 4, 1024, 0, "", "Simulator"},
        {"x86_64", 4, 1024, 0, "", "Simulator"},
    };
    Plist root = Plist::dict();
    for (const Row& r : rows)
        root.set(r.model, Plist::dict()
                              .set("type", r.type)
                              .set("memory", r.memory)
                              .set("resolution", r.resolution)
                              .set("version", r.version)
                              .set("name", r.name));
    writePlist("Devices", root);
}

// Both animations draw from the same "dance_" frames. Each plays a four-frame ping-pong of ten
// steps, so one pass at 0.12 s per frame lasts 1.2 s; "dance2" uses frames 5 to 8 instead of 1 to
// 4.
void writeAnimationLists() {
    Plist root = Plist::dict();
    root.set("dance", Plist::dict()
                          .set("delay", 0.12)
                          .set("filenamePrefix", "dance_")
                          .set("animationFrames", "1,2,3,4,3,2,1,2,3,4"));
    root.set("dance2", Plist::dict()
                           .set("delay", 0.12)
                           .set("filenamePrefix", "dance_")
                           .set("animationFrames", "5,6,7,8,7,6,5,6,7,8"));
    writePlist("zuli_animation", root);
}

// Each shape becomes an array of polygons. Each polygon holds its vertex count as a string and its
// points as pairs of strings, so the point (12.34, 5) is written as ["12.3", " 5.0"].
void writeOutlineLists() {
    auto outline = [](const CookieShape& s) {
        Plist polys = Plist::array();
        for (const Polygon& p : s.polygons) {
            Plist points = Plist::array();
            // As the outline tool writes them: x, then y after a blank.
            for (const Point& v : p) points.append(Plist::array({decimal(v.x), " " + decimal(v.y)}));
            polys.append(Plist::dict().set("vertexNum", std::to_string(p.size())).set("points", points));
        }
        return polys;
    };
    // Both files are built by the same code and differ only in name, as the comment below
    // explains.
    for (PackageState s : {PackageState::All, PackageState::Package2}) {
        Plist root = Plist::dict();
        // Ids are the same in every state, so both lists hold every shape.
        for (const CookieShape* c : inIdOrder(cookieShapes())) root.set(c->name, outline(*c));
        writePlist(s == PackageState::All ? "vertexFinal" : "vertexFinalPkg2", root);
    }
}

// Built once. For each pack, Pkg1 then Pkg2, it collects the asset keys of every catalogue item in
// that pack, in catalogue order rather than id order: the picture and thumbnail of each
// ingredient, shape and frosting, and the pictures and thumbnail of each topping.
const std::vector<PackageListEntry>& packageListEntries() {
    static const std::vector<PackageListEntry> entries = [] {
        std::vector<PackageListEntry> out;
        for (Pack pack : {Pack::Pkg1, Pack::Pkg2}) {
            std::vector<std::string> keys;
            for (const Ingredient& i : ingredients())
                if (i.pack == pack) keys.push_back(ingredientImage(i)), keys.push_back(thumbnailImage("ingredient", i.name, pack));
            for (const CookieShape& c : cookieShapes())
                if (c.pack == pack) keys.push_back(shapeImage(c)), keys.push_back(thumbnailImage("shape", c.name, pack));
            for (const Frosting& f : frostings())
                if (f.pack == pack) keys.push_back(frostingImage(f)), keys.push_back(thumbnailImage("frosting", f.name, pack));
            for (const Topping& t : toppings()) {
                if (t.pack != pack) continue;
                // With variants, v runs over 1..variants, so 3 variants give the pictures for 1, 2
                // and 3. Without variants, only picture 0 is listed.
                for (int v = t.variants ? 1 : 0; v <= t.variants; ++v) keys.push_back(toppingImage(t, v));
                keys.push_back(thumbnailImage("toppings", t.name, pack));
            }
            // Each pack's keys are emitted twice, all hi-res entries first and then all low-res
            // ones.
            for (bool hi : {true, false})
                for (const std::string& k : keys) {
                    std::string base = k + (hi ? "@hd" : "");
                    out.push_back({pack == Pack::Pkg1 ? 1 : 2, hi, k, base + ".png",
                                   std::string(kPackageLinkFolder) + "/" + base + ".zip"});
                }
        }
        return out;
    }();
    return entries;
}

// Writes four files, DownloadPackage1HiRes, DownloadPackage1LowRes, DownloadPackage2HiRes and
// DownloadPackage2LowRes. Each one filters the full entry list by package and resolution.
void writePackageLists() {
    for (int package : {1, 2})
        for (bool hi : {true, false}) {
            Plist root = Plist::dict();
            for (const PackageListEntry& e : packageListEntries())
                if (e.package == package && e.hiRes == hi)
                    root.set(e.key, Plist::dict().set("fileToCheck", e.file).set("link", e.link));
            writePlist("DownloadPackage" + std::to_string(package) + (hi ? "HiRes" : "LowRes"), root);
        }
}

void writeFontMap() {
    // The text layer's own table: each name to the face file copied into the bundle.
    Plist root = Plist::dict();
    // The value joins "fonts/" with fontFileName of the face file, which is the same path main
    // copies each face to, so the map and the copied files agree.
    for (const FontTableEntry& e : kFontTable) root.set(e.name, std::string("fonts/") + fontFileName(e.file));
    writePlist("Fonts", root);
}

void writeStringTable() {
    // English texts; every key is also its own default text, as the scenes expect.
    static const char* const keys[] = {
        // Making scenes.
        "choose dough", "flavor", "choose", "ingredients", "choose cookie", "shape", "frosting", "topping", "Back",
        "Undo", "chooseIngredients", "chooseIngredients_p", "letsMixIt", "letsMixIt_p", "letsBakeIt", "letsBakeIt_p",
        "chooseTopping", "chooseTopping_p", "letsEat", "letsEat_p", "let's     it", "mix", "*drag the dough",
        "clockwise to mix", "Mixing", "Your delicious cookie is done mixing!", "Yay!", "let's       it", "bake",
        "Baking your cookie", "Your delicious cookie is done baking!", "Connection Failed",
        "No internet connection found", "Dismiss",
        // Eating scene and cookie box.
        "Share", "Eat", "Again", "Make", "Another", "cookie", "storage", "let's", "eat!", "*tap to eat", "Make Another",
        "Are you sure you want to make another cookie?", "No", "Back ", "to", "Main Menu", "Delete",
        "Make your first cookie!", "Make!",
        // Pictures named through the table.
        "sharePhotoBG", "logo", "tap2start", "tap2start_p",
        // Share panel.
        "Facebook", "Twitter", "Email", "Save to", "album", "Network Error", "Failed to connect to Facebook",
        "Zuli's Cookies 2",
        "Yay! You\u2019ve just uploaded your Cookie in your Facebook Photo Album. Don't forget to check the album and "
        "approve the pictures so that everyone can see your Cookie.",
        "Ok", "You\u2019ve just saved your Cookie in your Photo Album",
        // Main menu, options and credits.
        "options", "more games", "Done", "Options", "Game Options", "Scene Transitions:", "Sound:",
        "Log out of your account", "Log in with your account", "Love Zuli's Cookies2?", "Rate this application",
        "Credits", "View the people behind this", "Are you sure you want to logout Facebook?", "YES", "NO",
        // E-mail.
        "Mail", "Please create or specify an email account", "My cookie made just for You",
        "Here is a personally made cookie just for you. I made this with Zuli\u2019s Cookies 2 on the iPhone/iPod "
        "Touch. Hope you enjoy eating it!",
        "Want to make your own with Zuli\u2019s Cookie? Download it from the App Store!", "Or visit our website at",
        "Message Draft Saved!", "Your email was saved successfully", "Message Sent!",
        "Your email has been sent successfully", "Message Sending Failed!", "Please try again later",
        // Tweets.
        "@varnel I so love Zuli's Cookies 2 for iOS", "Unable to tweet",
        "You might be in Airplane Mode or you need to setup the twitter first. Try again later.", "Tweeted",
        "You successfully tweeted", "remember me", "username", "password", "Submit", "log out", "Oops!",
        "Your username and password could not be verified. Double check that you entered them correctly and try "
        "again.",
        "I so love Zuli's Cookies 2!", "Tweet sent!", "The tweet was successfully sent.", "Slow down!",
        "Tweet already posted!", "Fail whale!",
        "Looks like Twitter is down or being updated. Please wait a few seconds and try again.", "Hold your taps!",
        "Looks like Twitter is overloaded. Please wait a few seconds and try again.", "Secure connection failed",
        "I couldn't connect to Twitter. This is most likely a temporary issue, please try again.", "You're offline!",
        "Sorry, it looks like you lost your Internet connection. Please reconnect and try again.",
        "Could not connect to the server!",
        // Services.
        "Processing. . .", "View", "Empty email address", "Invalid email address!",
        "Thank you for signing up with us!", "Connection error",
        "It appears that there's no internet connection, will auto resend next time.",
        "Please check your email address.",
        // Content packages.
        "More to bake with!", "This item comes in a free content package. Download it now?", "Download",
    };
    Plist root = Plist::dict();
    // Every key first maps to itself; the padded titles below must be set after this loop so that
    // they replace those identity entries.
    for (const char* k : keys) root.set(k, k);
    // The mixing and bake titles are two labels laid over each other: the
    // second word, drawn apart, needs room in the first line and a step off
    // the first word.
    root.set("let's     it", "let's         it");
    // Three leading spaces push the second word of the two-label title off the first word.
    root.set("mix", "   mix");
    root.set("let's       it", "let's           it");
    root.set("bake", "   bake");
    // Added after the fixed keys and the padded titles.
    for (const std::string& k : eatingStringKeys()) root.set(k, k);
    // The chooser cells look their item names up too.
    std::set<std::string> names;
    for (const auto& d : doughFlavors()) names.insert(displayText(d.name));
    for (const auto& i : ingredients()) names.insert(displayText(i.name));
    for (const auto& c : cookieShapes()) names.insert(displayText(c.name));
    for (const auto& f : frostings()) names.insert(displayText(f.name));
    for (const auto& t : toppings()) names.insert(displayText(t.name));
    for (const std::string& n : names) root.set(n, n);
    // A plist-format strings file, which the platform's string tables accept.
    root.writeXML(outputPath("en.lproj/Localizable.strings"));

    // In Chinese the next buttons stand further right on phones: their frames
    // are the compact arrow. Every other key falls back to the English table.
    Plist chinese = Plist::dict();
    // Five keys and their "_p" forms give ten entries, each pointing at the compact arrow picture
    // of the same form.
    for (const char* k : {"chooseIngredients", "letsMixIt", "letsBakeIt", "chooseTopping", "letsEat"}) {
        chinese.set(k, "nextCompact");
        chinese.set(std::string(k) + "_p", "nextCompact_p");
    }
    // The same dictionary is written to both Chinese folders.
    for (const char* language : {"zh-Hans", "zh-Hant"})
        chinese.writeXML(outputPath(std::string(language) + ".lproj/Localizable.strings"));
}

// Writes one frame list per scale and multiplies each packed rectangle by it. A frame at (10,20)
// sized 30x40 becomes "{{20,40},{60,80}}" with sourceSize "{60,80}" at scale 2. Offset is zero and
// nothing is rotated, so the source size always equals the frame size.
void writeTitleAnimationFrames(const SheetJob& zuli, const SheetLayout& layout) {
    for (int scale : {1, 2}) {
        Plist frames = Plist::dict();
        for (const PackedFrame& f : layout.frames) {
            int x = f.x * scale, y = f.y * scale, w = f.w * scale, h = f.h * scale;
            frames.set(f.name + ".png",
                       Plist::dict()
                           .set("frame", "{{" + std::to_string(x) + "," + std::to_string(y) + "},{" +
                                             std::to_string(w) + "," + std::to_string(h) + "}}")
                           .set("offset", "{0,0}")
                           .set("rotated", false)
                           .set("sourceSize", "{" + std::to_string(w) + "," + std::to_string(h) + "}"));
        }
        std::string texture = zuli.name + (scale == 2 ? "@hd" : "") + ".pvr.ccz";
        Plist root = Plist::dict();
        root.set("frames", frames);
        root.set("metadata", Plist::dict().set("format", 2).set("textureFileName", texture));
        root.writeXML(outputPath(scale == 2 ? "zuliAnimation-hd.plist" : "zuliAnimation.plist"));
    }
}

// The app id appears both as FacebookAppID and inside the URL scheme, which is "fb", then the id,
// then a fixed suffix, so the two must change together. CFBundleVersion comes from
// ZC_GAME_VERSION.
void writeInfoPlist() {
    // The game's own Facebook application; the log-in returns through "fb" + id + suffix.
    const std::string facebookAppId = "270514362930817";
    Plist root = Plist::dict();
    root.set("CFBundleIdentifier", "com.vararuzirod.cookies2");
    root.set("CFBundleName", "Zuli's Cookies 2");
    root.set("CFBundleVersion", ZC_GAME_VERSION);
    root.set("FacebookAppID", facebookAppId);
    root.set("CFBundleURLTypes",
             Plist::array({Plist::dict().set("CFBundleURLSchemes",
                                             Plist::array({Plist("fb" + facebookAppId + "vorezuzuzedari")}))}));
    writePlist("Info", root);
}

}  // namespace bundlegen
