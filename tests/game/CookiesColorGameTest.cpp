// The dough colour value read through the running game's catalogue: the same
// entries, and the same colours, as the cookie's own dough component.
#include "LaunchTestSupport.h"
#include "data/CookiesConfig.h"
#include "model/Dough.h"
#include "model/Temperature.h"
#include "ui/CookiesColor.h"

using namespace launchfx;

class CookiesColorGame : public LaunchTestBase {};

TEST_F(CookiesColorGame, ReadsTheGameCatalogueAsTheDoughDoes) {
    // The catalogue is read from the running game's root, so launch must come first; the count
    // check keeps the loop below from passing with nothing to compare.
    launch();
    CookiesConfig* config = root()->config();
    ASSERT_NE(config, nullptr);
    ASSERT_GT(config->doughColor().count(), 0u) << "the bundle has dough colours";

    auto* dough = new Dough();
    ASSERT_TRUE(dough->init());
    dough->setConfig(config);
    // These offsets match the ccColor3B {12, 0, 200} given to the plain value below, so both baked
    // colours are compared under the same shift.
    auto* offsets = new Temperature();
    ASSERT_TRUE(offsets->init());
    offsets->setRed(12);
    offsets->setGreen(0);
    offsets->setBlue(200);

    // Keys are decimal text, turned into ids with std::stoi; each id's colour is checked three
    // ways: plain value, Dough, and the static rule on the raw entry.
    for (const auto& [key, entry] : config->doughColor().asDict()) {
        const int id = std::stoi(key);
        auto* plain = new CookiesColor();
        ASSERT_TRUE(plain->initWithDoughId(id));
        dough->setDoughColor(id);
        EXPECT_EQ(plain->doughId(), id);
        EXPECT_EQ(plain->color(), dough->color()) << "dough " << key;
        EXPECT_EQ(plain->color(), CookiesColor::colorForEntry(entry)) << "dough " << key;

        plain->setColorWithDoughId(id, ccColor3B{12, 0, 200});
        dough->setDoughColorWithDoughId(id, offsets);
        EXPECT_EQ(plain->color(), dough->color()) << "dough " << key << " baked";
        plain->release();
    }

    auto* missing = new CookiesColor();
    // 100000 has no catalogue entry, so each channel reads 0 and the colour is the temperature
    // alone.
    ASSERT_TRUE(missing->initWithDoughId(100000, ccColor3B{1, 2, 3}));
    EXPECT_EQ(missing->color(), (ccColor3B{1, 2, 3})) << "an id the catalogue lacks reads 0 per channel";
    missing->release();
    offsets->release();
    dough->release();
}
