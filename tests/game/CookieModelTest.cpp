// The cookie model: a generated Food, the dough colour from the catalogue,
// resets, copies, archives, and the frosting picture cut to the cookie shape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GeneratedBundle.h"
#include "TempDir.h"
#include "assets/Asset.h"
#include "assets/AssetManager.h"
#include "data/CookiesConfig.h"
#include "device/DeviceProfile.h"
#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/NSKeyedArchiver.h"
#include "foundation/NSKeyedUnarchiver.h"
#include "foundation/NSUserDefaults.h"
#include "model/CookieFoodGenerator.h"
#include "model/Dough.h"
#include "model/Food.h"
#include "model/Frosting.h"
#include "model/Ingredients.h"
#include "model/Shape.h"
#include "model/Temperature.h"
#include "model/Toppings.h"

namespace fs = std::filesystem;

namespace {

// Releases an owned object at the end of a scope.
template <class T> struct Owned {
    // Holds one reference and does not retain it when constructed. It must be given an object
    // whose reference the test already owns, such as one from newFoodObject or copy.
    T* p;
    explicit Owned(T* o) : p(o) {}
    // Copying is deleted so that two holders never release the same reference. With copying
    // deleted, no implicit move exists either.
    ~Owned() { ns_release(p); }
    Owned(const Owned&) = delete;
    T* operator->() const { return p; }
    T* get() const { return p; }
};

// A bundle folder holding one dough colour table, and the package flags off.
class CatalogueFolder {
public:
    // Writes the colour table into a temporary folder. The body runs after the members below are
    // initialised, so root already points into that folder.
    explicit CatalogueFolder(const PlistValue& colours) {
        colours.writeFile((root / "colorActual_allPackage.plist").string());
        // The other tables are missing on purpose; their read errors are not the subject here.
        previousSink = ns::setLogSink([](const std::string&) {});
        ns::setBundlePath(root.string());
        // Clears both package flags so the catalogue reads the tables used when no package is set.
        NSUserDefaults::standardUserDefaults().removeObjectForKey(CookiesConfig::kPackage1Key);
        NSUserDefaults::standardUserDefaults().removeObjectForKey(CookiesConfig::kPackage2Key);
    }
    // Restores the log sink and the bundle path. The temporary folder is removed afterwards, when
    // the member is destroyed.
    ~CatalogueFolder() {
        ns::setLogSink(previousSink);
        ns::setBundlePath("");
    }
    // temp must stay declared before root, because members are initialised in declaration order
    // and root reads temp's path.
    TempDir temp{"zc-model"};
    fs::path root = temp.path();
    ns::LogSink previousSink;
};

// Each channel is stored as a double, so the reader must convert, and also truncate or wrap, the
// value.
PlistValue colourEntry(double r, double g, double b) {
    return PlistValue::Dict{{"redChannel", r}, {"greenChannel", g}, {"blueChannel", b}};
}

// A generated cookie whose every component holds something other than its start value.
struct FilledCookie {
    // folder is declared before config, so the bundle path already points at this table when the
    // catalogue loads. Dough 4 maps to (90, 80, 70).
    CatalogueFolder folder{PlistValue::Dict{{"4", colourEntry(90, 80, 70)}}};
    CookiesConfig* config = CookiesConfig::loadCachedConfig();
    Owned<Food> food{newFoodObject<Food>()};
    // The four bytes come back unchanged from the archive test later in this file.
    FoodRecord layer{PlistValue::Dict{{"imageData", PlistValue::data("\x89PNG", 4)}, {"id", "5"}}};
    FoodRecord topping{PlistValue::Dict{{"id", "3_1"}, {"position", "{1, 2}"}, {"rotation", "90.000000"}}};

    // The generator fills the six components first. Each component is then moved off its start
    // value so that resets, copies and archives can be told apart.
    FilledCookie() {
        Owned<CookieFoodGenerator> generator(newFoodObject<CookieFoodGenerator>());
        generator->setConfig(config);
        generator->generateComponentsForFood(food.get());
        food->dough()->setDoughId(4);
        // setDoughColor looks up dough 4 in the table, giving (90, 80, 70).
        food->dough()->setDoughColor(4);
        food->ingredients()->addIngredients(3);
        food->shape()->setShapeId(8);
        food->temperature()->setRed(-30);
        food->temperature()->setGreen(-12);
        food->temperature()->setBlue(-1);
        food->frosting()->setFrostingId(5);
        food->frosting()->addFrosting(layer);
        food->toppings()->addToppings(topping);
    }
};

TEST(CookieModel, GeneratorFillsAFreshCookie) {
    // The table holds only dough 1, which is the dough the generator starts from.
    CatalogueFolder folder(PlistValue::Dict{{"1", colourEntry(10, 20, 30)}});
    CookiesConfig* config = CookiesConfig::loadCachedConfig();
    Owned<Food> food(newFoodObject<Food>());
    Owned<CookieFoodGenerator> generator(newFoodObject<CookieFoodGenerator>());
    generator->setConfig(config);

    // Whatever was there is replaced.
    Owned<Shape> old(newFoodObject<Shape>());
    // A component set in advance under the shape key, which the generator must replace.
    food->setFoodComponents(old.get(), kShapeComponentKey);
    generator->generateComponentsForFood(food.get());

    // Six components: dough, ingredients, shape, temperature, frosting and toppings.
    EXPECT_EQ(food->components().size(), 6u);
    ASSERT_NE(food->dough(), nullptr);
    EXPECT_EQ(food->dough()->doughId(), 1);
    EXPECT_EQ(food->dough()->color(), (ccColor3B{0, 0, 0}));  // black until a scene colours it
    EXPECT_EQ(food->dough()->config(), config);
    EXPECT_TRUE(food->ingredients()->ingredientsArray().empty());
    EXPECT_NE(food->shape(), old.get());
    EXPECT_EQ(food->shape()->shapeId(), 1);
    EXPECT_EQ(food->temperature()->red(), 0);
    EXPECT_EQ(food->temperature()->green(), 0);
    EXPECT_EQ(food->temperature()->blue(), 0);
    EXPECT_TRUE(food->frosting()->frostingArray().empty());
    EXPECT_EQ(food->frosting()->frostingId(), 1);
    EXPECT_EQ(food->frosting()->config(), config);
    EXPECT_TRUE(food->toppings()->toppingsArray().empty());
    EXPECT_EQ(old->retainCount(), 1u);  // the food let go of the replaced one

    // An unknown key yields null rather than creating a component.
    EXPECT_EQ(food->componentsForKey("noSuchComponent"), nullptr);
    // Setting null under a key leaves no component there.
    food->setFoodComponents(nullptr, kShapeComponentKey);
    EXPECT_EQ(food->shape(), nullptr);
    // resetComponents empties the map. It does not reset each component.
    food->resetComponents();
    EXPECT_TRUE(food->components().empty());
}

TEST(CookieModel, DoughColourFromTheTableAndTheBakingOffsets) {
    CatalogueFolder folder(PlistValue::Dict{{"2", colourEntry(200.9, 100.5, 0.2)},
                                            {"3", colourEntry(300, -1, 255)},
                                            {"4", colourEntry(1e30, 12, 12)}});
    CookiesConfig* config = CookiesConfig::loadCachedConfig();
    struct Case {
        int doughId;
        int red, green, blue;  // offsets
        bool withTemperature;
        ccColor3B expected;
    };
    // Channels are truncated, then offset, then cut to their low 8 bits. 200.9 gives 200, minus 40
    // gives 160, and 100.5 minus 20 gives 80. A missing entry reads 0, so -40 gives 216. 300 gives
    // 44, and -1 gives 255. 1e30 fits no integer and reads 0.
    const std::vector<Case> cases{
        {2, 0, 0, 0, false, {200, 100, 0}},
        {2, -40, -20, 0, true, {160, 80, 0}},
        {9, 0, 0, 0, false, {0, 0, 0}},         // no entry: black
        {9, -40, 0, 0, true, {216, 0, 0}},      // no entry: only the offset, low 8 bits
        {3, 0, 0, 0, false, {44, 255, 255}},    // low 8 bits, no clamping
        {4, 0, 0, 0, false, {0, 12, 12}},       // no integer holds it: 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doughId);
        Owned<Dough> dough(newFoodObject<Dough>());
        dough->setConfig(config);
        Owned<Temperature> t(newFoodObject<Temperature>());
        t->setRed(c.red);
        t->setGreen(c.green);
        t->setBlue(c.blue);
        // Only this call adds the temperature offsets. setDoughColor uses the table value alone.
        if (c.withTemperature)
            dough->setDoughColorWithDoughId(c.doughId, t.get());
        else
            dough->setDoughColor(c.doughId);
        EXPECT_EQ(dough->color(), c.expected);
    }

    // Without a catalogue every lookup reads 0.
    Owned<Dough> dough(newFoodObject<Dough>());
    dough->setDoughColor(2);
    EXPECT_EQ(dough->color(), (ccColor3B{0, 0, 0}));
}

TEST(CookieModel, IngredientsKeepTheirOrderAndHandOutCopies) {
    Owned<Ingredients> ingredients(newFoodObject<Ingredients>());
    ingredients->addIngredients(7);
    ingredients->addIngredients(7);
    std::vector<std::string> list = ingredients->ingredientsArray();
    // Ids are stored as decimal strings and duplicates are kept.
    EXPECT_EQ(list, (std::vector<std::string>{"7", "7"}));
    ingredients->addIngredients(-3);
    // ingredientsArray returned a copy, so the later add does not grow list.
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(ingredients->ingredientsArray(), (std::vector<std::string>{"7", "7", "-3"}));
}

TEST(CookieModel, ResetsPutEachComponentBackToItsStart) {
    FilledCookie cookie;
    Food* food = cookie.food.get();
    // Each component's own resetComponent is used, because Food's resetComponents would empty the
    // map instead.
    for (const auto& [key, component] : food->components()) component->resetComponent();

    EXPECT_EQ(food->dough()->doughId(), 1);
    EXPECT_EQ(food->dough()->color(), (ccColor3B{90, 80, 70}));  // the colour stays
    EXPECT_TRUE(food->ingredients()->ingredientsArray().empty());
    EXPECT_EQ(food->shape()->shapeId(), 1);
    EXPECT_EQ(food->temperature()->red(), 0);
    EXPECT_EQ(food->temperature()->green(), 0);
    EXPECT_EQ(food->temperature()->blue(), 0);
    EXPECT_EQ(food->frosting()->frostingId(), 1);
    EXPECT_TRUE(food->frosting()->frostingArray().empty());
    EXPECT_TRUE(food->toppings()->toppingsArray().empty());
}

TEST(CookieModel, CopiesKeepWhatTheyShouldAndShareRecords) {
    FilledCookie cookie;
    Food* food = cookie.food.get();
    // copy hands back an owned reference, which Owned releases at the end of the test.
    Owned<Food> copy(static_cast<Food*>(food->copy()));
    ASSERT_EQ(copy->components().size(), 6u);
    // Every component of the copy is a new object, not the original's.
    for (const auto& [key, component] : copy->components()) EXPECT_NE(component, food->componentsForKey(key));
    EXPECT_EQ(copy->dough()->doughId(), 4);
    // The copy keeps the dough id but not the colour or the catalogue, so it reads black and has a
    // null config.
    EXPECT_EQ(copy->dough()->color(), (ccColor3B{0, 0, 0}));
    EXPECT_EQ(copy->dough()->config(), nullptr);
    EXPECT_EQ(copy->ingredients()->ingredientsArray(), (std::vector<std::string>{"3"}));
    EXPECT_EQ(copy->shape()->shapeId(), 8);
    EXPECT_EQ(copy->temperature()->green(), -12);
    // The frosting id returns to its start value of 1, while the layers are kept.
    EXPECT_EQ(copy->frosting()->frostingId(), 1);
    EXPECT_EQ(copy->frosting()->config(), nullptr);
    ASSERT_EQ(copy->frosting()->frostingArray().size(), 1u);
    // The copy's arrays are new, but they hold the same record objects as the original.
    EXPECT_TRUE(copy->frosting()->frostingArray()[0].isSameRecord(cookie.layer));
    ASSERT_EQ(copy->toppings()->toppingsArray().size(), 1u);
    EXPECT_TRUE(copy->toppings()->toppingsArray()[0].isSameRecord(cookie.topping));

    // Changing the copy leaves the original alone.
    copy->ingredients()->addIngredients(1);
    copy->toppings()->clearToppingsArray();
    EXPECT_EQ(food->ingredients()->ingredientsArray().size(), 1u);
    EXPECT_EQ(food->toppings()->toppingsArray().size(), 1u);
}

TEST(CookieModel, IngredientCopiesAreCanonicalWhileArchivalCopiesAreExact) {
    // Ids as a hand-edited save might hold them.
    PlistValue archive;
    {
        // Archives an empty Ingredients only to obtain a well-formed keyed archive, which is then
        // edited by hand.
        Owned<Ingredients> source(newFoodObject<Ingredients>());
        NSKeyedArchiver archiver;
        archiver.encodeObject(source.get(), "root");
        archiver.finishEncoding();
        archive = archiver.archive();
    }
    // The archive's object table is edited in place. Each added string gets a UID that points at
    // its own index.
    PlistValue::Array& objects = archive.mutableDict()["$objects"].mutableArray();
    PlistValue::Array refs;
    for (const char* text : {"07", "12abc", "x"}) {
        objects.emplace_back(text);
        refs.push_back(PlistValue::uid(objects.size() - 1));
    }
    // The index the class record will take, so the array can refer to it before it is pushed.
    const uint64_t listClass = objects.size();
    objects.push_back(PlistValue::Dict{{"$classname", "NSArray"}, {"$classes", PlistValue::Array{"NSArray"}}});
    objects.push_back(PlistValue::Dict{{"NS.objects", refs}, {"$class", PlistValue::uid(listClass)}});
    // The array was pushed last, so its index is the table size minus one.
    const uint64_t listUID = objects.size() - 1;
    // Only object records carry "$class", and the new array is excluded by its "NS.objects" key.
    // The Ingredients record is therefore given the array under the key the decoder reads.
    for (auto& entry : objects)
        if (entry.isDict() && entry.hasKey("$class") && !entry.hasKey("NS.objects"))
            entry.set("ingredienstArray", PlistValue::uid(listUID));

    auto* decoded = dynamic_cast<Ingredients*>(NSKeyedUnarchiver::unarchiveObjectWithData(archive.toBinary()));
    ASSERT_NE(decoded, nullptr);
    // Decoding keeps the strings exactly as they are stored.
    EXPECT_EQ(decoded->ingredientsArray(), (std::vector<std::string>{"07", "12abc", "x"}));
    Owned<Ingredients> copy(static_cast<Ingredients*>(decoded->copy()));
    // copy passes each id through integer parsing: "07" becomes 7, "12abc" becomes 12 from its
    // leading digits, and "x" becomes 0.
    EXPECT_EQ(copy->ingredientsArray(), (std::vector<std::string>{"7", "12", "0"}));
    // archivalCopy keeps the strings exactly, unlike copy.
    Owned<FoodComponent> exact(decoded->archivalCopy());
    EXPECT_EQ(static_cast<Ingredients*>(exact.get())->ingredientsArray(), decoded->ingredientsArray());
}

TEST(CookieModel, AFoodArchivesAndDecodesItsComponents) {
    FilledCookie cookie;
    PlistValue::Bytes data = NSKeyedArchiver::archivedDataWithRootObject(cookie.food.get());
    auto* decoded = dynamic_cast<Food*>(NSKeyedUnarchiver::unarchiveObjectWithData(data));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->components().size(), 6u);
    EXPECT_EQ(decoded->dough()->doughId(), 4);
    // The colour and the catalogue are not archived. The temperature offsets and the records are.
    EXPECT_EQ(decoded->dough()->color(), (ccColor3B{0, 0, 0}));
    EXPECT_EQ(decoded->dough()->config(), nullptr);
    EXPECT_EQ(decoded->ingredients()->ingredientsArray(), (std::vector<std::string>{"3"}));
    EXPECT_EQ(decoded->shape()->shapeId(), 8);
    EXPECT_EQ(decoded->temperature()->red(), -30);
    EXPECT_EQ(decoded->temperature()->green(), -12);
    EXPECT_EQ(decoded->frosting()->frostingId(), 0);  // not archived
    EXPECT_EQ(decoded->frosting()->frostingArray()[0]["imageData"].asData(), (PlistValue::Bytes{0x89, 'P', 'N', 'G'}));
    EXPECT_EQ(decoded->toppings()->toppingsArray()[0]["rotation"].asString(), "90.000000");
}

// --- the frosting picture

CGImage solid(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Pixels are RGBA with alpha last, stored with the top row first.
    CGImage image;
    image.width = w;
    image.height = h;
    image.alphaInfo = kCGImageAlphaLast;
    image.pixels.resize(size_t(w) * h * 4);
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = r;
        image.pixels[i + 1] = g;
        image.pixels[i + 2] = b;
        image.pixels[i + 3] = a;
    }
    return image;
}

// Pixel at (x, y) counted from the bottom-left corner.
const uint8_t* pixelFromBottom(const CGImage& image, uint32_t x, uint32_t y) {
    // The row is flipped because storage begins at the top. For example, y = 0 in a 600-high image
    // reads row 599.
    return &image.pixels[(size_t(image.height - 1 - y) * image.width + x) * 4];
}

TEST(CookieModel, MaskedFrostingSitsInTheShapeSquareAboveTheBottomLeftCorner) {
    const CGImage frosting = solid(300, 300, 220, 40, 90, 255);
    CGImage mask = solid(200, 200, 0, 0, 0, 255);
    // The mask's left half is transparent: the cut follows its alpha.
    for (uint32_t y = 0; y < 200; ++y)
        for (uint32_t x = 0; x < 100; ++x) mask.pixels[(size_t(y) * 200 + x) * 4 + 3] = 0;

    struct Case {
        int deviceResolution;
        uint32_t side;    // of the square
        uint32_t margin;  // from the bottom-left corner
    };
    // For class 2, lo is 8 and hi is 208. (158, 108) must hold frosting, while (58, 108), (209,
    // 108), (158, 6) and (158, 209) must stay clear.
    for (const Case c : {Case{1, 200, 4}, Case{2, 200, 8}, Case{3, 200, 8}}) {
        SCOPED_TRACE(c.deviceResolution);
        std::optional<CGImage> out = Frosting::maskImage(frosting, mask, c.deviceResolution);
        ASSERT_TRUE(out.has_value());
        // The output is 600 by 600 on every device class here.
        EXPECT_EQ(out->width, 600u);
        EXPECT_EQ(out->height, 600u);
        ASSERT_TRUE(out->isComplete());
        const uint32_t lo = c.margin, hi = c.margin + c.side;
        auto alphaAt = [&](uint32_t x, uint32_t y) { return pixelFromBottom(*out, x, y)[3]; };
        // The right half of the square holds the frosting.
        const uint8_t* inside = pixelFromBottom(*out, lo + c.side * 3 / 4, lo + c.side / 2);
        EXPECT_EQ(inside[3], 255);
        EXPECT_NEAR(inside[0], 220, 1);
        EXPECT_NEAR(inside[1], 40, 1);
        EXPECT_NEAR(inside[2], 90, 1);
        EXPECT_EQ(alphaAt(hi - 1, lo), 255);
        EXPECT_EQ(alphaAt(hi - 1, hi - 1), 255);
        // The mask's transparent half, and everything outside the square, stays clear.
        EXPECT_EQ(alphaAt(lo + c.side / 4, lo + c.side / 2), 0);
        EXPECT_EQ(alphaAt(hi + 1, lo + c.side / 2), 0);
        EXPECT_EQ(alphaAt(lo + c.side * 3 / 4, lo - 2), 0);
        EXPECT_EQ(alphaAt(lo + c.side * 3 / 4, hi + 1), 0);
        EXPECT_EQ(alphaAt(599, 599), 0);
    }
}

TEST(CookieModel, MaskingEmptyOrBrokenPicturesGivesNothing) {
    const CGImage good = solid(4, 4, 1, 2, 3, 255);
    CGImage truncated = good;
    // 10 bytes where a 4 by 4 image needs 64.
    truncated.pixels.resize(10);
    // An empty or short picture on either side yields no image.
    EXPECT_FALSE(Frosting::maskImage(CGImage{}, good, 2).has_value());
    EXPECT_FALSE(Frosting::maskImage(good, CGImage{}, 2).has_value());
    EXPECT_FALSE(Frosting::maskImage(truncated, good, 2).has_value());
    EXPECT_FALSE(Frosting::maskImage(good, truncated, 2).has_value());
}

TEST(CookieModel, FrostingPictureFromTheCatalogueAndTheAssets) {
    ScopedDeviceProfile device(DeviceProfile::phoneHD());
    // The assets are reloaded from the generated bundle so the sprite lookups below find this
    // bundle's files.
    ns::setBundlePath(generatedBundle());
    NSUserDefaults::standardUserDefaults().removeObjectForKey(CookiesConfig::kPackage1Key);
    NSUserDefaults::standardUserDefaults().removeObjectForKey(CookiesConfig::kPackage2Key);
    AssetManager::purgeSharedInstance();
    AssetManager::sharedInstance()->load();
    CookiesConfig* config = CookiesConfig::loadCachedConfig();
    Owned<Frosting> frosting(newFoodObject<Frosting>());
    frosting->setConfig(config);

    const std::string frostingKey = config->getFrostingDataWithId(1)["image"].asString();
    ASSERT_FALSE(frostingKey.empty());
    auto it = AssetManager::sharedInstance()->sprites().find(frostingKey);
    ASSERT_NE(it, AssetManager::sharedInstance()->sprites().end());
    CGImage picture;
    // The decoded frosting picture gives the expected size of the result: double the width and
    // height on this high-density phone.
    ASSERT_TRUE(ns::decodeImageFile(it->second->filePath(), picture));

    // Frosting id 1 is cut to shape id 1, which is the outline read at 606.
    std::optional<CGImage> image = frosting->getImageWithFrostingId(1, 1);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, picture.width * 2);
    EXPECT_EQ(image->height, picture.height * 2);
    EXPECT_EQ(pixelFromBottom(*image, image->width - 1, image->height - 1)[3], 0);
    // The middle of the shape square (the high-density phone draws the shape at its own size).
    auto shape = AssetManager::sharedInstance()->sprites().find(config->getShapeDataWithdId(1)["image"].asString());
    ASSERT_NE(shape, AssetManager::sharedInstance()->sprites().end());
    CGImage outline;
    ASSERT_TRUE(ns::decodeImageFile(shape->second->filePath(), outline));
    // The middle of the shape square sits 8 pixels above the bottom-left corner, the same margin
    // as class 2 in the mask test.
    EXPECT_EQ(pixelFromBottom(*image, 8 + outline.width / 2, 8 + outline.height / 2)[3], 255);

    // An id without a catalogue entry, or no catalogue at all: no picture.
    EXPECT_FALSE(frosting->getImageWithFrostingId(999, 1).has_value());
    frosting->setConfig(nullptr);
    EXPECT_FALSE(frosting->getImageWithFrostingId(1, 1).has_value());

    // The asset manager is shared, so it is purged to keep later tests from seeing this bundle's
    // sprites.
    AssetManager::purgeSharedInstance();
    ns::setBundlePath("");
}

}  // namespace
