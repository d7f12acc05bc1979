// The item chooser grid: layout of the scroll view and cells on phones and
// tablets, content heights that always reach the last row, the highlight,
// taps on unlocked and locked cells, the cells' contents, and the background
// build with reloads and take-downs in the middle.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

#include "AssetManagerTestSupport.h"
#include "CCLayer.h"
#include "RunLoopPump.h"
#include "TempDir.h"
#include "assets/AssetManager.h"
#include "device/DeviceProfile.h"
#include "foundation/NSUserDefaults.h"
#include "image/UIImage.h"
#include "ui/CCUIViewWrapper.h"
#include "ui/FoodTable.h"
#include "ui/Thumbnail.h"
#include "ui/UIButton.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UIScrollView.h"
#include "text/TextRenderer.h"
#include "text/UIFont.h"

using namespace assetfx;

namespace {

// The values are the memory figures that useDevice passes to loadManager.
enum class Memory { Low = 256, High = 512 };

const char* nameOf(Memory m) { return m == Memory::High ? "memory 512" : "memory 256"; }

// Containment counts edges: an inner rectangle that lies right on the outer border still counts as
// inside.
bool CGRectContainsRect(const CGRect& outer, const CGRect& inner) {
    return CGRectGetMinX(inner) >= CGRectGetMinX(outer) && CGRectGetMinY(inner) >= CGRectGetMinY(outer) &&
           CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) && CGRectGetMaxY(inner) <= CGRectGetMaxY(outer);
}

// Each field is compared on its own, so a failure shows which coordinate is off.
void expectRect(const CGRect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.origin.x, x);
    EXPECT_FLOAT_EQ(r.origin.y, y);
    EXPECT_FLOAT_EQ(r.size.width, w);
    EXPECT_FLOAT_EQ(r.size.height, h);
}

// A thumbnail table of n unlocked cells; entry k has id k + idOffset.
PlistValue tableOf(int n, int idOffset = 0, const std::string& image = "free_ingredient_Butter") {
    PlistValue table(PlistValue::Dict{});
    // Keys run "1" to "n" as strings, matching how the bundle tables are indexed. With n of 0 the
    // result is an empty dictionary.
    for (int k = 1; k <= n; ++k)
        table.set(std::to_string(k), PlistValue(PlistValue::Dict{{"id", k + idOffset},
                                                                 {"isLocked", 0},
                                                                 {"name", "Butter"},
                                                                 {"type", "image"},
                                                                 {"image", image}}));
    return table;
}

// Records both kinds of tap in the order they arrive, so a test can check that a locked tap did
// not also count as a choice.
struct FoodTableRecorder : FoodTableSelectItemDelegate, FoodTableSelectLockItemDelegate {
    void _didSelectItemInTable(int itemId) override { items.push_back(itemId); }
    void _didSelectLockItem(int itemId) override { locks.push_back(itemId); }
    std::vector<int> items, locks;
};

// Answers only the unlocked taps.
struct ItemsOnly : FoodTableSelectItemDelegate {
    void _didSelectItemInTable(int itemId) override { items.push_back(itemId); }
    std::vector<int> items;
};

class FoodTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        NSRunLoop::mainRunLoop();  // this thread is the main thread
        // The app's home folder is the temporary folder, so settings written during a test do not
        // reach later tests.
        ns::setAppHomePath(home.string());
        ns::setBundlePath(generatedBundle());
    }

    // The table is released first and posted main-loop work is drained, so cell adds still in the
    // queue run while the asset manager and caches they use still exist. Only then are those
    // shared objects purged.
    void TearDown() override {
        CC_SAFE_RELEASE_NULL(table);
        drainMainLoop();
        AssetManager::purgeSharedInstance();
        DeviceRecognizer::purgeSharedInstance();
        pool.drain();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        // Three more passes let work posted during the purges run before the director is purged.
        for (int i = 0; i < 3; ++i) NSRunLoop::mainRunLoop()->runOnce();
        CCDirector::purgeSharedDirector();
        CCConfiguration::purgeSharedConfiguration();
        CCShaderCache::purgeSharedShaderCache();
        // Ends the scoped device profile set in useDevice.
        device.reset();
        ns::setBundlePath("");
        ns::setAppHomePath("");
    }

    // The device class and memory figure, a GL view of the device's screen and
    // the director, and a new table.
    void useDevice(const DeviceProfile& profile, Memory memory) {
        // emplace replaces any profile set earlier in the same test, so loops can switch devices.
        device.emplace(profile);
        view = EAGLView::viewWithFrame(CGRectMake(0, 0, profile.screenSize.width, profile.screenSize.height));
        ASSERT_NE(view, nullptr);
        // The GL attribute state, the shader cache and the configuration are reset before the
        // director gets the new view. The shader cache is made again afterwards, for that view.
        ccGLStateResetVertexAttribs();
        CCShaderCache::purgeSharedShaderCache();
        CCConfiguration::purgeSharedConfiguration();
        CCDirector::sharedDirector()->setOpenGLView(view);
        CCShaderCache::sharedShaderCache();
        loadManager(int32_t(memory));
        // A new table is always made and assigned to table, so loops release the previous one
        // before they call useDevice again.
        table = new FoodTable();
        table->init();
    }

    // The starting point and the delegate are set before createTableWithData, so the build uses
    // them. The call returns only once the build has finished.
    FoodTable* newTable(const PlistValue& data, int startingPoint, FoodTableDelegate* delegate = nullptr) {
        table->setStartingPoint(startingPoint);
        table->setDelegate(delegate);
        table->createTableWithData(data);
        finishBuilding();
        return table;
    }

    // Runs main-loop passes until the table's background build is done.
    void finishBuilding(FoodTable* t = nullptr) {
        t = t ? t : table;
        // pumpUntil gives false when the build does not finish in time, and the assertion then
        // stops the test.
        ASSERT_TRUE(pumpUntil([t] { return !t->isBuilding(); })) << "the build never finished";
    }

    // Runs passes until nothing is posted any more (stale adds included).
    void drainMainLoop() {
        // Stops after 20 idle passes in a row, each followed by a 200 microsecond sleep, or after
        // 100000 passes in all. A pass that ran work resets the idle count.
        for (int idle = 0, pass = 0; idle < 20 && pass < 100000; ++pass) {
            if (NSRunLoop::mainRunLoop()->runOnce()) {
                idle = 0;
            } else {
                ++idle;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
    }

    UIScrollView* scroll() const { return table->scrollView(); }

    // The cell containers in the scroll view, in order (highlight and indicators left out).
    std::vector<UIImageView*> cells() const {
        std::vector<UIImageView*> out;
        for (UIView* v : scroll()->subviews())
            if (v != table->highlight() && v != scroll()->horizontalScrollIndicator() &&
                v != scroll()->verticalScrollIndicator())
                out.push_back(dynamic_cast<UIImageView*>(v));
        return out;
    }

    static UIButton* buttonOf(UIView* cell) {
        // The button is the cell's last subview. The result is null when the cell has no subviews
        // or when the last one is not a UIButton.
        return cell->subviews().empty() ? nullptr : dynamic_cast<UIButton*>(cell->subviews().back());
    }

    std::vector<int> cellTags() const {
        std::vector<int> tags;
        // -1 marks a cell without a button, so a missing button shows up as a wrong tag list.
        for (UIImageView* c : cells()) tags.push_back(buttonOf(c) ? buttonOf(c)->tag() : -1);
        return tags;
    }

    bool highlightShownAt(int position) const {
        UIImageView* h = table->highlight();
        // False when the highlight is missing, is not in the scroll view, or the scroll view is
        // empty.
        if (!h || h->superview() != scroll() || scroll()->subviews().empty()) return false;
        // On top of every cell, with the frame of that cell.
        std::vector<UIView*> content;
        for (UIView* v : scroll()->subviews())
            if (v != scroll()->horizontalScrollIndicator() && v != scroll()->verticalScrollIndicator())
                content.push_back(v);
        // Device resolution 3 picks the tablet layout for the frame the highlight should have.
        CGRect want = FoodTable::cellFrame(position, AssetManager::sharedInstance()->deviceResolution() == 3);
        // The highlight must be the last subview that is not a scroll indicator, so no cell lies
        // on top of it.
        return content.back() == h && CGRectEqualToRect(h->frame(), want);
    }

    // The pool is declared first, so it is made first and destroyed after every other member.
    NSAutoreleasePool pool;
    TempDir temp{"zc-foodtable"};
    // Declared after temp, so the temporary folder exists when its path is read.
    fs::path home = temp.path();
    std::optional<ScopedDeviceProfile> device;
    EAGLView* view = nullptr;
    FoodTable* table = nullptr;
};

}  // namespace

// ------------------------------------------------------------------ layout

TEST(FoodTableLayout, CellFramesOfEightEntries) {
    struct Case {
        int position;
        float x, y;          // phone
        float tx, ty;        // tablet
    };
    // Seven cells to a row. On the phone the x steps by 44 from 7.5, so position 3 is at 95.5. On
    // the tablet it steps by 101.2, so position 4 is at 311.1. Position 8 starts the second row at
    // y 52.5 on the phone and 102.5 on the tablet.
    const Case cases[] = {
        {1, 7.5f, 2.5f, 7.5f, 2.5f},        {2, 51.5f, 2.5f, 108.7f, 2.5f},
        {3, 95.5f, 2.5f, 209.9f, 2.5f},     {4, 139.5f, 2.5f, 311.1f, 2.5f},
        {5, 183.5f, 2.5f, 412.3f, 2.5f},    {6, 227.5f, 2.5f, 513.5f, 2.5f},
        {7, 271.5f, 2.5f, 614.7f, 2.5f},    {8, 7.5f, 52.5f, 7.5f, 102.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        expectRect(FoodTable::cellFrame(c.position, false), c.x, c.y, 40, 50);
        CGRect t = FoodTable::cellFrame(c.position, true);
        // The tablet x values are compared with a tolerance because steps of 101.2 do not add up
        // exactly in float.
        EXPECT_NEAR(t.origin.x, c.tx, 1e-3);
        EXPECT_FLOAT_EQ(t.origin.y, c.ty);
        EXPECT_FLOAT_EQ(t.size.width, 80);
        EXPECT_FLOAT_EQ(t.size.height, 100);
    }
    // On the tablet the frame carries the position. The phone frame is at the origin because its
    // wrapper moves it.
    expectRect(FoodTable::scrollViewFrame(false), 0, 0, 320, 115);
    expectRect(FoodTable::scrollViewFrame(true), 30, 770, 700, 230);
}

TEST(FoodTableLayout, ContentHeightsReachTheLastRow) {
    struct Case {
        int count;
        float phone, tablet;
    };
    // Beyond 209 entries the rows keep their pitch (a shorter one left the last rows out of reach).
    const Case cases[] = {
        {0, 115, 230},          {6, 115, 230},          {7, 115, 230},          {8, 115, 230},
        {21, 215, 430},         {209, 1515, 3030},      {210, 115 + 29 * 50, 230 + 2 * 29 * 50},
        {250, 115 + 34 * 50, 230 + 2 * 34 * 50},
    };
    // Every count has a fixed width, 320 on the phone and 700 on the tablet. 0 to 8 entries keep
    // the minimum of 115 and 230.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_FLOAT_EQ(FoodTable::contentSizeForCount(c.count, false).height, c.phone);
        EXPECT_FLOAT_EQ(FoodTable::contentSizeForCount(c.count, true).height, c.tablet);
        EXPECT_FLOAT_EQ(FoodTable::contentSizeForCount(c.count, false).width, 320);
        EXPECT_FLOAT_EQ(FoodTable::contentSizeForCount(c.count, true).width, 700);
    }
    // For every count from 1 to 400, the content must reach the bottom of the last cell. With 21
    // entries, the bottom of cell 21 on the phone is 2.5 + 2 × 50 + 50 = 152.5, within 215.
    for (bool tablet : {false, true})
        for (int n = 1; n <= 400; ++n) {
            SCOPED_TRACE(std::to_string(n) + (tablet ? " tablet" : " phone"));
            EXPECT_GE(FoodTable::contentSizeForCount(n, tablet).height, CGRectGetMaxY(FoodTable::cellFrame(n, tablet)));
        }
}

// ------------------------------------------------------------------ building

TEST_F(FoodTableTest, PhoneGridSitsInAWrapperOnTheUiLayer) {
    useDevice(DeviceProfile::phone(), Memory::Low);
    newTable(tableOf(8), 1);

    ASSERT_NE(scroll(), nullptr);
    // The wrapper moves the view by its transform; the frame given is the bounds.
    expectRect(scroll()->bounds(), 0, 0, 320, 115);
    EXPECT_FLOAT_EQ(scroll()->contentSize().height, 115);
    // The grid stays hidden after the build until showTable is called at the end of the test.
    EXPECT_TRUE(scroll()->isHidden());
    EXPECT_FALSE(scroll()->isPagingEnabled());
    EXPECT_FALSE(scroll()->scrollsToTop());
    EXPECT_FLOAT_EQ(scroll()->minimumZoomScale(), 0.1f);
    EXPECT_EQ(scroll()->autoresizingMask(), unsigned(UIViewAutoresizingFlexibleHeight));

    ASSERT_NE(table->uiLayer(), nullptr);
    // The wrapper is found by tag 0 on the UI layer. It sits at z order 1, at (0, 125), anchored
    // at its lower left corner.
    CCNode* wrapper = table->uiLayer()->getChildByTag(0);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper, table->scrollWrap());
    EXPECT_EQ(wrapper->zOrder(), 1);
    EXPECT_EQ(table->scrollWrap()->uiItem(), scroll());
    EXPECT_TRUE(CGPointEqualToPoint(wrapper->position(), CGPointMake(0, 125)));
    EXPECT_TRUE(CGPointEqualToPoint(wrapper->anchorPoint(), CGPointMake(0, 0)));
    // Even on the phone the scroll view's superview is the GL view; the wrapper only moves it.
    EXPECT_EQ(scroll()->superview(), view);

    std::vector<UIImageView*> made = cells();
    ASSERT_EQ(made.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(CGRectEqualToRect(made[i]->frame(), FoodTable::cellFrame(i + 1, false)));

    table->showTable();
    EXPECT_FALSE(scroll()->isHidden());
}

TEST_F(FoodTableTest, TabletGridGoesOnTheGlView) {
    useDevice(DeviceProfile::tablet(), Memory::Low);
    newTable(tableOf(8), 1);

    EXPECT_EQ(scroll()->superview(), view);
    expectRect(scroll()->frame(), 30, 770, 700, 230);
    EXPECT_FLOAT_EQ(scroll()->contentSize().height, 230);
    // The tablet has no wrapper and no tag-0 child on the UI layer.
    EXPECT_EQ(table->scrollWrap(), nullptr);
    EXPECT_EQ(table->uiLayer()->getChildByTag(0), nullptr);
    std::vector<UIImageView*> made = cells();
    ASSERT_EQ(made.size(), 8u);
    EXPECT_TRUE(CGRectEqualToRect(made[7]->frame(), FoodTable::cellFrame(8, true)));
    // On the tablet the button covers 80 x 95 of the cell, starting at the cell's origin.
    EXPECT_TRUE(CGRectEqualToRect(buttonOf(made[0])->frame(), CGRectMake(0, 0, 80, 95)));
}

TEST_F(FoodTableTest, HighlightStartsOnTheStartingPoint) {
    struct Case {
        int startingPoint;
        bool shown;
    };
    // A starting point of zero or below shows no highlight. 1 and 8 are the first and last cells
    // of the eight.
    const Case cases[] = {{0, false}, {-3, false}, {1, true}, {8, true}};
    for (Memory memory : {Memory::Low, Memory::High})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(nameOf(memory)) + " startingPoint " + std::to_string(c.startingPoint));
            useDevice(DeviceProfile::phone(), memory);
            newTable(tableOf(8), c.startingPoint);
            ASSERT_NE(table->highlight(), nullptr);
            // The highlight exists and is half transparent even when it is not in the grid.
            EXPECT_FLOAT_EQ(table->highlight()->alpha(), 0.5f);
            if (c.shown) {
                EXPECT_TRUE(highlightShownAt(c.startingPoint));
            } else {
                EXPECT_EQ(table->highlight()->superview(), nullptr);
            }
            // Position 8 starts the second row, so its frame is the phone cell frame at (7.5,
            // 52.5).
            if (c.startingPoint == 8) expectRect(table->highlight()->frame(), 7.5f, 52.5f, 40, 50);
            EXPECT_EQ(cells().size(), 8u);
            // Released here because the next useDevice assigns a new table without releasing the
            // old one.
            CC_SAFE_RELEASE_NULL(table);
        }
}

TEST_F(FoodTableTest, CellsShowPictureOrSwatchBadgeNameAndButton) {
    useDevice(DeviceProfile::phone(), Memory::Low);
    PlistValue dough = PlistValue::readFile(generatedBundle() + "/colorThumbnail_lite.plist");
    ASSERT_GE(dough.count(), 6u);
    PlistValue data = dough;
    // A four-word name, and an orange dough of the swatch example.
    PlistValue odd = dough["1"];
    odd.set("image", "free_flavor_BigRedCandyHeart");
    odd.set("redChannel", 255);
    odd.set("greenChannel", 165);
    odd.set("blueChannel", 65);
    data.set("1", odd);
    newTable(data, 1);

    std::vector<UIImageView*> made = cells();
    ASSERT_EQ(made.size(), dough.count());

    // Cell 1: an unlocked swatch of the cell's colour, masked by the flavour
    // shape, below the name and inside the picture's place.
    UIImageView* first = made[0];
    ASSERT_GE(first->subviews().size(), 3u);
    UIView* swatch = first->subviews()[0];
    // The picture's place inside a 40 x 50 phone cell. The swatch must stay within it.
    const CGRect place = CGRectMake(2.5f, 3.5f, 35, 43);
    EXPECT_TRUE(CGRectContainsRect(place, swatch->frame()));
    ASSERT_NE(swatch->backgroundColor(), nullptr);
    EXPECT_NEAR(swatch->backgroundColor()->red(), 0.745f, 0.001f);
    EXPECT_NEAR(swatch->backgroundColor()->green(), 0.392f, 0.001f);
    EXPECT_NEAR(swatch->backgroundColor()->blue(), 0.0f, 0.001f);
    EXPECT_NEAR(swatch->backgroundColor()->alpha(), 1.0f, 0.001f);
    // The swatch is masked by an image view that has a picture loaded.
    auto* mask = dynamic_cast<UIImageView*>(swatch->maskView());
    ASSERT_NE(mask, nullptr);
    EXPECT_NE(mask->image(), nullptr);
    // Four capitals: the first two words, one a line.
    Thumbnail* four = Thumbnail::thumbnailWithItemData(odd);
    ASSERT_NE(four, nullptr);
    // Four capitals show only the first two words, one to a line, on two lines.
    EXPECT_EQ(four->thumbnailName()->text(), "Big\nRed");
    EXPECT_EQ(four->thumbnailName()->numberOfLines(), 2);
    // "Buttercream" shows as two words: three lines, none cut off.
    PlistValue cream = odd;
    cream.set("image", "free_flavor_ChocolateButtercream");
    Thumbnail* three = Thumbnail::thumbnailWithItemData(cream);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->thumbnailName()->text(), "Chocolate\nButter\nCream");
    EXPECT_EQ(three->thumbnailName()->numberOfLines(), 3);

    // Cell 6: a locked package-1 dough: the generic flavour picture, as other
    // choosers show their locked items, and the download badge.
    ASSERT_EQ(dough["6"]["isLocked"].asInt(), 1);
    UIImageView* locked = made[5];
    auto* generic = dynamic_cast<UIImageView*>(locked->subviews()[0]);
    ASSERT_NE(generic, nullptr);
    UIImageView* genericFlavour = AssetManager::getUIImageViewWithKey("flavorsGenericThumb");
    ASSERT_TRUE(genericFlavour && generic->image());
    // The same pixel buffer shows that the cell uses the generic flavour picture from the asset
    // manager, not a copy drawn from it.
    EXPECT_EQ(generic->image()->CGImage().pixels, genericFlavour->image()->CGImage().pixels);
    auto* badge = dynamic_cast<UIImageView*>(locked->subviews()[1]);
    ASSERT_NE(badge, nullptr);
    auto* name = dynamic_cast<UIImageView*>(locked->subviews()[2]);
    ASSERT_NE(name, nullptr);
    // The badge stays within the central part of the cell, and the checks that follow keep it
    // clear of the name.
    EXPECT_TRUE(CGRectContainsRect(CGRectMake(5, 9, 30, 35), badge->frame()));
    EXPECT_FALSE(CGRectIntersectsRect(badge->frame(), name->frame())) << "the name stays off the badge";
    EXPECT_FALSE(CGRectIntersectsRect(locked->subviews()[0]->frame(), name->frame())) << "and off the swatch";
    UIImageView* download = AssetManager::getUIImageViewWithKey("downloadButton");
    ASSERT_NE(download, nullptr);
    ASSERT_NE(badge->image(), nullptr);
    EXPECT_EQ(badge->image()->CGImage().pixels, download->image()->CGImage().pixels);

    // The name as a picture, and the button on top with the item id.
    Thumbnail* cell = Thumbnail::thumbnailWithItemData(dough["6"]);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->thumbnailName()->text(), "Red\nVelvet");
    EXPECT_EQ(cell->thumbnailName()->numberOfLines(), 2);
    ASSERT_NE(cell->textImageview(), nullptr);
    // Shown at the size it was drawn, not squeezed into a smaller picture.
    EXPECT_EQ(cell->textImageview()->frame(), cell->thumbnailName()->frame());
    ASSERT_NE(cell->capturedName(), nullptr);
    // The captured picture of the name is as wide as the label's frame.
    EXPECT_FLOAT_EQ(cell->capturedName()->size().width, cell->thumbnailName()->frame().size.width);
    UIButton* button = buttonOf(locked);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->tag(), 6);
    // On the phone the button is 50 x 55, with its origin at the cell's.
    expectRect(button->frame(), 0, 0, 50, 55);
}

TEST(FoodTableNames, ARowSharesTheLargestSizeAtWhichEveryNameFits) {
    // Cells that hold only a label, so the row size depends on nothing but the names.
    auto row = [](std::vector<std::string> names) {
        std::vector<ThumbnailData> cells;
        for (const std::string& n : names) {
            ThumbnailData d;
            d.labelText = n;
            cells.push_back(d);
        }
        return cells;
    };
    struct Case {
        const char* name;
        bool tablet;
        std::vector<std::string> names;
        float width;  // room across a cell
    };
    // The room inside a tile's border, where the names stay.
    const Case cases[] = {{"short words, phone", false, {"Milk", "Eggs"}, 35},
                          {"a long word shrinks the row, phone", false, {"Milk", "Butterscotch", "Peanut Butter"}, 35},
                          {"the longest word, phone", false, {"Marshmallow"}, 35},
                          {"tablet", true, {"Marshmallow", "Candy Button"}, 70}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float size = Thumbnail::rowNameSize(row(c.names), c.tablet);
        // The largest name size is 9 on the phone and 15 on the tablet. The smallest allowed is
        // 6.5 and 11.
        const float largest = c.tablet ? 15 : 9;
        EXPECT_LE(size, largest);
        EXPECT_GE(size, c.tablet ? 11 : 6.5f) << "never the 4-5 pixel names";
        for (const std::string& n : c.names) {
            std::string stacked = n;
            // Names are shown one word to a line, so the width is measured on the text with each
            // space made a line break.
            std::replace(stacked.begin(), stacked.end(), ' ', '\n');
            EXPECT_LE(UIStringSizeWithFont(stacked, UIFont::fontWithName("Helvetica-Narrow", size)).width, c.width) << n;
        }
        if (size < largest) {
            // Half a point larger, some name would not fit.
            bool tooWide = false;
            // The first word and the rest after the first space are measured half a point larger.
            // With no space, find gives npos, so both measures use the whole name. "Peanut Butter"
            // measures "Peanut" and "Butter".
            for (const std::string& n : c.names)
                if (UIStringSizeWithFont(n.substr(0, n.find(' ')), UIFont::fontWithName("Helvetica-Narrow", size + 0.5f)).width >
                        c.width ||
                    UIStringSizeWithFont(n.substr(n.find(' ') == std::string::npos ? 0 : n.find(' ') + 1),
                                         UIFont::fontWithName("Helvetica-Narrow", size + 0.5f))
                            .width > c.width)
                    tooWide = true;
            EXPECT_TRUE(tooWide);
        }
    }
}

TEST_F(FoodTableTest, NamesStayInsideTheirTiles) {
    // Every chooser's items as the lite game shows them, on both device
    // classes: each name inside the tile's border and below the highlight's
    // ring, its widest word within its frame.
    for (bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        useDevice(tablet ? DeviceProfile::tablet() : DeviceProfile::phone(), Memory::Low);
        // Tablet tiles are twice the phone size, so the phone border rectangle is scaled by k.
        const float k = tablet ? 2 : 1;  // the tile's picture is drawn 40 x 50
        // On the phone the names must stay between x 2.3 and 37.7 and at or below y 4.
        const CGRect inside = CGRectMake(2.3f * k, 4 * k, 35.4f * k, 44 * k);
        for (const char* file : {"colorThumbnail_lite", "ingredientsThumbanail_lite", "shapeThumbnail_lite",
                                 "frostingThumbnail_lite", "toppingsThumbnail_lite"}) {
            PlistValue items = PlistValue::readFile(generatedBundle() + "/" + file + ".plist");
            ASSERT_GT(items.count(), 0u) << file;
            std::vector<ThumbnailData> all;
            for (size_t i = 1; i <= items.count(); ++i)
                all.push_back(Thumbnail::prepare(items[std::to_string(i)], false));
            for (size_t i = 0; i < all.size(); ++i) {
                ThumbnailData d = all[i];
                // The first index of the row of seven. For i = 9 it is 7, and the row covers
                // indices 7 to 13, cut short at the end of the list.
                const size_t rowStart = i - i % 7;
                d.nameSize = Thumbnail::rowNameSize(
                    std::vector<ThumbnailData>(all.begin() + rowStart, all.begin() + std::min(all.size(), rowStart + 7)),
                    tablet);
                SCOPED_TRACE(std::string(file) + " " + d.labelText);
                Thumbnail* cell = Thumbnail::thumbnailWithData(d);
                ASSERT_NE(cell, nullptr);
                // The cell is still built for an empty label, so that path runs, but there is no
                // name to place.
                if (d.labelText.empty()) continue;
                UILabel* name = cell->thumbnailName();
                const CGRect frame = name->frame();
                EXPECT_GE(CGRectGetMinX(frame), CGRectGetMinX(inside));
                EXPECT_LE(CGRectGetMaxX(frame), CGRectGetMaxX(inside));
                EXPECT_GE(CGRectGetMinY(frame), CGRectGetMinY(inside));
                EXPECT_LE(UIStringSizeWithFont(name->text(), name->font()).width, frame.size.width);
            }
        }
        CC_SAFE_RELEASE_NULL(table);
    }
}

TEST_F(FoodTableTest, NamePicturesHaveAPixelForEachScreenPixel) {
    // The name is drawn once into a picture and shown in its frame: a picture
    // of fewer pixels than the screen gives the frame is blurred when shown.
    struct Case {
        const char* name;
        DeviceProfile profile;
    };
    for (const Case& c : {Case{"phone", DeviceProfile::phone()}, Case{"high-density phone", DeviceProfile::phoneHD()},
                          Case{"tablet", DeviceProfile::tablet()}}) {
        SCOPED_TRACE(c.name);
        useDevice(c.profile, Memory::Low);
        ThumbnailData d;
        d.labelText = "Chocolate Chips";
        Thumbnail* cell = Thumbnail::thumbnailWithData(d);
        ASSERT_NE(cell, nullptr);
        UIImage* name = cell->capturedName();
        ASSERT_NE(name, nullptr);
        const CGRect frame = cell->textImageview()->frame();
        // The name picture carries the screen scale, and its pixel size must cover the frame times
        // that scale. A frame 35 points wide at scale 2 needs at least 70 pixels. floor allows for
        // fractional frames.
        EXPECT_EQ(name->scale(), c.profile.scale);
        EXPECT_GE(float(name->CGImage().width), std::floor(frame.size.width * c.profile.scale));
        EXPECT_GE(float(name->CGImage().height), std::floor(frame.size.height * c.profile.scale));
        CC_SAFE_RELEASE_NULL(table);
    }
}

TEST_F(FoodTableTest, TapOnACellReportsTheItemAndMovesTheHighlight) {
    useDevice(DeviceProfile::phone(), Memory::Low);
    FoodTableRecorder recorder;
    PlistValue data = PlistValue::readFile(generatedBundle() + "/ingredientsThumbanail_lite.plist");
    // The bundle data must have cell 3 unlocked and cell 8 locked, or the taps below test the
    // wrong thing.
    ASSERT_EQ(data["3"]["isLocked"].asInt(), 0);
    ASSERT_EQ(data["8"]["isLocked"].asInt(), 1);
    // Log capture starts before the build, so the tap line is caught.
    LogCapture log;
    newTable(data, 1, &recorder);
    table->showTable();

    // A finger down on cell 3: the touch lands on the cell's button.
    UIView* cell3 = cells()[2];
    CGPoint inCell = CGPointMake(CGRectGetMidX(cell3->frame()), CGRectGetMidY(cell3->frame()));
    UIView* hit = scroll()->hitTest(inCell);
    ASSERT_EQ(hit, buttonOf(cell3));
    // The point (10, 10) in the button's own coordinates is turned into window coordinates for the
    // touch.
    auto* touch = new UITouch(hit, hit->convertPointToView(CGPointMake(10, 10), nullptr), 0);
    auto* event = new UIEvent({touch}, 0);
    // The touch goes straight to the button that hit testing found, standing in for the dispatch a
    // window would do.
    hit->touchesBegan({touch}, event);
    hit->touchesEnded({touch}, event);
    event->release();
    touch->release();
    EXPECT_EQ(recorder.items, std::vector<int>{3});
    EXPECT_TRUE(log.contains("tap : 3"));
    EXPECT_TRUE(highlightShownAt(3));

    // A locked cell reports the lock and leaves the highlight.
    buttonOf(cells()[7])->sendActionsForControlEvents(UIControlEventTouchDown);
    EXPECT_EQ(recorder.locks, std::vector<int>{8});
    EXPECT_EQ(recorder.items, std::vector<int>{3});
    EXPECT_TRUE(highlightShownAt(3));
}

// The delegate answers only unlocked taps. The locked tap must be ignored without a lock callback
// being called. With starting point 0 the highlight appears only once cell 2 is tapped.
TEST_F(FoodTableTest, DelegateHearsOnlyTheCallbacksItAnswers) {
    useDevice(DeviceProfile::phone(), Memory::Low);
    ItemsOnly delegate;
    newTable(PlistValue::readFile(generatedBundle() + "/ingredientsThumbanail_lite.plist"), 0, &delegate);
    buttonOf(cells()[7])->sendActionsForControlEvents(UIControlEventTouchDown);  // locked: nobody answers
    buttonOf(cells()[1])->sendActionsForControlEvents(UIControlEventTouchDown);
    EXPECT_EQ(delegate.items, std::vector<int>{2});
    EXPECT_TRUE(highlightShownAt(2));
}

TEST_F(FoodTableTest, NullTableGivesAnEmptyGrid) {
    for (Memory memory : {Memory::Low, Memory::High}) {
        SCOPED_TRACE(nameOf(memory));
        useDevice(DeviceProfile::phone(), memory);
        newTable(PlistValue(), 1);
        // An empty value builds no cells but keeps the minimum phone content height.
        EXPECT_TRUE(cells().empty());
        EXPECT_FLOAT_EQ(scroll()->contentSize().height, 115);
        CC_SAFE_RELEASE_NULL(table);
    }
}

TEST_F(FoodTableTest, HighlightIsShownAgainAfterReload) {
    for (Memory memory : {Memory::Low, Memory::High}) {
        SCOPED_TRACE(nameOf(memory));
        useDevice(DeviceProfile::phone(), memory);
        newTable(tableOf(12), 2);
        // Tapping the fifth cell moves the highlight from the starting point 2 to 5.
        buttonOf(cells()[4])->sendActionsForControlEvents(UIControlEventTouchDown);
        ASSERT_TRUE(highlightShownAt(5));

        table->reloadTableWithData(tableOf(9, 0, "free_ingredient_Eggs"));
        finishBuilding();
        EXPECT_EQ(cellTags(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
        // After the reload the highlight goes back to the starting point, not to the last cell
        // tapped.
        EXPECT_TRUE(highlightShownAt(2));
        // Frame and content size stay those of the first table.
        EXPECT_FLOAT_EQ(scroll()->contentSize().height, 115);
        CC_SAFE_RELEASE_NULL(table);
    }
}

// ------------------------------------------------------------------ background build

TEST_F(FoodTableTest, BackgroundBuildAddsCellsOneByOneInOrder) {
    useDevice(DeviceProfile::phone(), Memory::High);
    table->setStartingPoint(9);
    table->createTableWithData(tableOf(30));
    // The scene goes on before any cell is there.
    EXPECT_TRUE(cells().empty());
    EXPECT_TRUE(table->isBuilding());

    size_t seen = 0;
    // Bounded by kPumpSeconds, so a build that never ends fails the test instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPumpSeconds);
    while (table->isBuilding() && std::chrono::steady_clock::now() < deadline) {
        // When a pass ran no work, it waits up to 2 ms for new work before checking again.
        if (!NSRunLoop::mainRunLoop()->runOnce()) NSRunLoop::mainRunLoop()->waitForWork(0.002);
        std::vector<int> tags = cellTags();
        // At most one new cell may appear in each pass, and the tags must always be 1, 2, 3 … in
        // order.
        ASSERT_LE(tags.size(), seen + 1) << "more than one cell in one pass";
        seen = tags.size();
        for (size_t i = 0; i < tags.size(); ++i) ASSERT_EQ(tags[i], int(i + 1));
        if (seen >= 1) { EXPECT_NE(table->highlight(), nullptr); }
    }
    ASSERT_FALSE(table->isBuilding());
    ASSERT_EQ(cells().size(), 30u);
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(CGRectEqualToRect(cells()[i]->frame(), FoodTable::cellFrame(i + 1, false)));
    // The cells that came after the highlight do not cover it.
    EXPECT_TRUE(highlightShownAt(9));
}

TEST_F(FoodTableTest, ReloadDuringABackgroundBuildDropsTheOldCells) {
    for (bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        useDevice(tablet ? DeviceProfile::tablet() : DeviceProfile::phone(), Memory::High);
        table->setStartingPoint(1);
        // Ids start at 101, so a stale cell from the first build would show a tag above 100 after
        // the reload.
        table->createTableWithData(tableOf(40, 100));
        ASSERT_TRUE(pumpUntil([&] { return cells().size() >= 3; }));
        ASSERT_LT(cells().size(), 40u);
        uint64_t before = table->generation();

        table->reloadTableWithData(tableOf(10, 0, "free_ingredient_Eggs"));
        // The reload raises the generation, which the build uses to tell its old cell adds from
        // the new ones.
        EXPECT_GT(table->generation(), before);
        finishBuilding();
        // A drain after the build ends lets any posted stale adds run, so the tag check below
        // would catch them.
        drainMainLoop();
        EXPECT_EQ(cellTags(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        EXPECT_TRUE(highlightShownAt(1));
        CC_SAFE_RELEASE_NULL(table);
    }
}

TEST_F(FoodTableTest, TakeDownDuringABackgroundBuildAddsNothingMore) {
    for (bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        useDevice(tablet ? DeviceProfile::tablet() : DeviceProfile::phone(), Memory::High);
        table->createTableWithData(tableOf(40));
        ASSERT_TRUE(pumpUntil([&] { return cells().size() >= 2; }));
        ASSERT_LT(cells().size(), 40u);

        // Kept alive by the test so it can be inspected after the take-down removes it from its
        // superview.
        UIScrollView* grid = ns_retain(scroll());
        table->removeLoadingThumbnails();
        size_t left = cells().size();
        drainMainLoop();
        EXPECT_FALSE(table->isBuilding());
        EXPECT_EQ(grid->superview(), nullptr);
        // Cells added after the take-down would raise this count, so it must match the count taken
        // right after removeLoadingThumbnails.
        EXPECT_EQ(cells().size(), left) << "cells were added to a grid already taken down";
        if (!tablet) {
            // On the phone the take-down also empties the grid and removes the wrapper from the UI
            // layer.
            EXPECT_TRUE(cells().empty());
            EXPECT_EQ(table->uiLayer()->getChildByTag(0), nullptr);
        }
        grid->release();
        CC_SAFE_RELEASE_NULL(table);
    }
}

TEST_F(FoodTableTest, ReleasingTheTableDuringABackgroundBuildIsSafe) {
    useDevice(DeviceProfile::tablet(), Memory::High);
    table->createTableWithData(tableOf(60));
    // One pass lets the build start before the table is released.
    NSRunLoop::mainRunLoop()->runOnce();
    UIScrollView* grid = ns_retain(scroll());
    grid->removeFromSuperview();
    size_t left = grid->subviews().size();
    CC_SAFE_RELEASE_NULL(table);
    drainMainLoop();
    // A cell added after the release would change the subview count of the retained grid.
    EXPECT_EQ(grid->subviews().size(), left);
    grid->release();
}

// ------------------------------------------------------------------ pictures

TEST_F(FoodTableTest, ImageViewOfAnAssetIsItsPictureAtTheAssetScale) {
    struct Case {
        DeviceProfile profile;
        Memory memory;
        float width, height;  // "thumbnailBox": 40 x 50 standard, 80 x 100 "@hd"
    };
    const Case cases[] = {
        {DeviceProfile::phone(), Memory::Low, 40, 50},          // standard file at 1.0
        {DeviceProfile::phoneHD(), Memory::Low, 80, 100},       // standard file at 2.0
        {DeviceProfile::phoneHD(), Memory::High, 80, 100},      // "@hd" file at 1.0
        {DeviceProfile::tablet(), Memory::High, 96, 120},       // "@hd" file at 1.2
        {DeviceProfile::tablet(), Memory::Low, 96, 120},        // standard file at 2.4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile.name + " " + nameOf(c.memory));
        useDevice(c.profile, c.memory);
        UIImageView* box = AssetManager::getUIImageViewWithKey("thumbnailBox");
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->image(), nullptr);
        EXPECT_NEAR(box->frame().size.width, c.width, 1e-3);
        EXPECT_NEAR(box->frame().size.height, c.height, 1e-3);
        EXPECT_EQ(box->contentMode(), UIViewContentModeCenter);
        CC_SAFE_RELEASE_NULL(table);
    }
    LogCapture log;
    // An unknown key gives no view and writes the key to the log.
    EXPECT_EQ(AssetManager::getUIImageViewWithKey("noSuchPicture"), nullptr);
    EXPECT_TRUE(log.contains("noSuchPicture"));
}
