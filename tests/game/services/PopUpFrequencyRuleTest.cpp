// When the video ad, the mailing-list form, the rate-me prompt and the
// cross-promotion pop-up may show: sequences of chances against the numbers
// from the server, the counters they leave, and the odd corners that are
// part of the behaviour (the running total restarts with every launch).
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ScopedAppHome.h"
#include "foundation/AppPaths.h"
#include "foundation/NSUserDefaults.h"
#include "services/PopUpFrequencyRule.h"
#include "services/VarnelConfigs.h"

namespace {

// Each test starts with the chance and shown counters of all four askers removed from the
// defaults, and ends by dropping the shared configuration that configParser filled, so sections
// parsed in one test are not read by the next.
class PopUpRuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Other clients of the rule (the mailing list) may have counted in this process.
        for (const char* key : {kDefaultsRhythmChances, kDefaultsRhythmShown, kDefaultsEmailChances, kDefaultsEmailShown,
                                kDefaultsRateMeChances, kDefaultsRateMeShown, kDefaultsPromoChances, kDefaultsPromoShown})
            defaults().removeObjectForKey(key);
    }
    void TearDown() override {
        VarnelConfigs::purgeSharedInstance();
    }
    static NSUserDefaults& defaults() { return NSUserDefaults::standardUserDefaults(); }
    // A removed key reads as 0 here, and the sequences rely on it: the first increment in a
    // sequence stores 1, which the check after chance 1 asserts.
    static int64_t counter(const char* key) { return defaults().integerForKey(key); }

    ScopedAppHome home;
};

// CrossPromotion has no PopUpFrequencyRule user; its cases go through crossPromotionChecker and
// never build a rule.
enum class Asker { VideoAd, MailingList, RateMe, CrossPromotion };

// One run of numbered chances, starting at 1; section and config matter only to the three section
// askers, and counts only to CrossPromotion.
struct RuleCase {
    const char* name;
    Asker asker;
    const char* section;  // section rule: the section asked for
    const char* config;   // section rule: the remote configuration text
    CrossPromotionCounts counts;
    int chances;
    std::vector<int> wantShownAt;
    int relaunchBefore = 0;   // a new launch (new rule object) before this chance
    int fullVersionFrom = 0;  // cross-promotion: the first chance that ends the promotion
};
// Makes gtest print the case name instead of the raw bytes of the struct when a case fails.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

// Builds one configuration line; sectionLine("rhythm", 1, 2, 3) gives
// "name=rhythm;;;enable=true;;;initial=1;;;interval=2;;;max=3;;;\n".
std::string sectionLine(const char* name, int initial, int interval, int max) {
    return std::string("name=") + name + ";;;enable=true;;;initial=" + std::to_string(initial) +
           ";;;interval=" + std::to_string(interval) + ";;;max=" + std::to_string(max) + ";;;\n";
}

// The digits after each name give initial, interval and max in that order, so kEmail231 is initial
// 2, interval 3, max 1.
const std::string kEmail231 = sectionLine("emailpopup", 2, 3, 1);
const std::string kRateMe231 = sectionLine("ratemepopup", 2, 3, 1);
const std::string kRhythm123 = sectionLine("rhythm", 1, 2, 3);
const std::string kEmail129 = sectionLine("emailpopup", 1, 2, 9);
const std::string kEmailDisabled = "name=emailpopup;;;enable=false;;;initial=1;;;interval=0;;;max=9;;;\n";
const std::string kEmailNameOnly = "name=emailpopup;;;\n";

// CrossPromotion falls through to the default branch, but both callers reach this function only
// for the three section askers.
PopUpFrequencyRule::User userOf(Asker a) {
    switch (a) {
    case Asker::VideoAd: return PopUpFrequencyRule::User::VideoAd;
    case Asker::MailingList: return PopUpFrequencyRule::User::MailingList;
    default: return PopUpFrequencyRule::User::RateMe;
    }
}
// The default branch serves CrossPromotion, whose chance counter the extreme cases seed and then
// check.
const char* chanceKeyOf(Asker a) {
    switch (a) {
    case Asker::VideoAd: return kDefaultsRhythmChances;
    case Asker::MailingList: return kDefaultsEmailChances;
    case Asker::RateMe: return kDefaultsRateMeChances;
    default: return kDefaultsPromoChances;
    }
}

class PopUpRuleSequence : public PopUpRuleTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(PopUpRuleSequence, ShowsAtTheChancesTheNumbersGive) {
    const RuleCase& c = GetParam();
    std::vector<int> shownAt;
    // The promotion branch stands in for the manager: it seeds the shown count at 1, and after
    // each showing it stores the decision's shown value plus one. The same counts go to every
    // call.
    if (c.asker == Asker::CrossPromotion) {
        defaults().setInteger(1, kDefaultsPromoShown);  // as the manager's creation leaves it
        for (int chance = 1; chance <= c.chances; ++chance) {
            CrossPromotionDecision d = crossPromotionChecker(c.counts);
            if (d.show) {
                shownAt.push_back(chance);
                defaults().setInteger(d.shown + 1, kDefaultsPromoShown);  // the manager counts the showing
            }
            // With fullVersionFrom 0 the left side of the && is false at every chance; in
            // CrossPromotionUpToItsMaximum, which sets it to 5, chances 1 to 4 expect false and
            // chances 5 to 9 expect true.
            EXPECT_EQ(d.fullVersion, c.fullVersionFrom && chance >= c.fullVersionFrom) << "chance " << chance;
        }
    } else {
        VarnelConfigs::sharedInstance()->configParser(c.config);
        auto always = [] { return true; };
        // The rule lives across chances; replacing it at relaunchBefore drops whatever the old
        // object held while the stored counters stay. With relaunchBefore 0 no chance matches,
        // because chances start at 1.
        auto rule = std::make_unique<PopUpFrequencyRule>(userOf(c.asker), always);
        const char* chanceKey = chanceKeyOf(c.asker);
        for (int chance = 1; chance <= c.chances; ++chance) {
            if (chance == c.relaunchBefore) rule = std::make_unique<PopUpFrequencyRule>(userOf(c.asker), always);
            // Only the video ad counts its own chances.
            if (c.asker != Asker::VideoAd) defaults().setInteger(counter(chanceKey) + 1, chanceKey);
            if (rule->check(c.section)) shownAt.push_back(chance);
            // After each check the stored counter must equal the chance number: raised by the test
            // for the mailing list and rate-me, and by check itself for the video ad. ASSERT stops
            // the sequence at the first mismatch.
            ASSERT_EQ(counter(chanceKey), chance);
        }
    }
    EXPECT_EQ(shownAt, c.wantShownAt);
}

// Value-initialized counts for the section cases, which never read them.
const CrossPromotionCounts kNoCounts{};

// Each case's name becomes its test name, so names must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Chances, PopUpRuleSequence,
    ::testing::Values(
        RuleCase{"EmailAtTwoAndFive", Asker::MailingList, kEmailSection, kEmail231.c_str(), kNoCounts, 12, {2, 5}},
        RuleCase{"RateMeStopsOneEarlier", Asker::RateMe, kRateMeSection, kRateMe231.c_str(), kNoCounts, 12, {2}},
        RuleCase{"BuiltInRhythmOnce", Asker::VideoAd, "rhythm", kVarnelConfigsBuiltInText, kNoCounts, 8, {1}},
        RuleCase{"RhythmEveryThirdUpToMaxPlusOne", Asker::VideoAd, "rhythm", kRhythm123.c_str(), kNoCounts, 16,
                 {1, 4, 7, 10}},
        RuleCase{"TotalRestartsWithTheLaunch", Asker::MailingList, kEmailSection, kEmail129.c_str(), kNoCounts, 12,
                 {1, 4}, 5},
        RuleCase{"DisabledSection", Asker::MailingList, kEmailSection, kEmailDisabled.c_str(), kNoCounts, 4, {}},
        RuleCase{"NameOnlySection", Asker::MailingList, kEmailSection, kEmailNameOnly.c_str(), kNoCounts, 4, {}},
        RuleCase{"UnknownSection", Asker::RateMe, kRateMeSection, kEmail231.c_str(), kNoCounts, 4, {}},
        RuleCase{"CrossPromotionOneTwo", Asker::CrossPromotion, "", "", {1, 2, 99, false}, 12,
                 {1, 3, 4, 6, 7, 9, 10, 12}},
        RuleCase{"CrossPromotionFiveTwoNever", Asker::CrossPromotion, "", "", {5, 2, 99, false}, 12, {}},
        RuleCase{"CrossPromotionUpToItsMaximum", Asker::CrossPromotion, "", "", {1, 2, 3, false}, 9, {1, 3, 4}, 0,
                 5},
        RuleCase{"CrossPromotionNewInstallsFirstCallOnly", Asker::CrossPromotion, "", "", {1, 1, 99, true}, 5, {1}},
        RuleCase{"CrossPromotionNewInstallsMissedFirstCall", Asker::CrossPromotion, "", "", {2, 1, 99, true}, 5,
                 {}}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// A damaged or hand-edited preferences file can hold any 64-bit counter: the
// rules answer and store values at the ends of the range, never wrapping.
struct ExtremeCountersCase {
    const char* name;
    Asker asker;
    int64_t chances;  // stored before the call
    int64_t anchor;   // cross-promotion: stored "popUpCount"
    int64_t shown;
    CrossPromotionCounts counts;
    const char* config;  // section rule
    bool wantShow;
    int64_t wantChances;
    int64_t wantAnchor;  // cross-promotion: stored after the call
    int64_t wantTotal;   // section rule: the running total after the call
};
void PrintTo(const ExtremeCountersCase& c, std::ostream* os) { *os << c.name; }

class PopUpRuleExtremeCounters : public PopUpRuleTest, public ::testing::WithParamInterface<ExtremeCountersCase> {};

// The section branch always stores the rhythm shown counter and checks the "rhythm" section, so it
// fits only VideoAd cases, which all the section cases here are.
TEST_P(PopUpRuleExtremeCounters, StopAtTheEndsOfTheRange) {
    const ExtremeCountersCase& c = GetParam();
    const char* chanceKey = chanceKeyOf(c.asker);
    defaults().setInteger(c.chances, chanceKey);
    if (c.asker == Asker::CrossPromotion) {
        defaults().setInteger(c.anchor, kDefaultsPromoAnchor);
        defaults().setInteger(c.shown, kDefaultsPromoShown);
        CrossPromotionDecision d = crossPromotionChecker(c.counts);
        EXPECT_EQ(d.show, c.wantShow);
        EXPECT_EQ(counter(kDefaultsPromoAnchor), c.wantAnchor);
    } else {
        VarnelConfigs::sharedInstance()->configParser(c.config);
        defaults().setInteger(c.shown, kDefaultsRhythmShown);
        PopUpFrequencyRule rule(userOf(c.asker), [] { return true; });
        EXPECT_EQ(rule.check("rhythm"), c.wantShow);
        EXPECT_EQ(rule.total(), c.wantTotal);
    }
    // The chance counter is checked for both branches; PromotionAnchorAtTheTop stores 4 and
    // expects 5, so the promotion checker advances it itself.
    EXPECT_EQ(counter(chanceKey), c.wantChances);
}

// Initial 0 with interval INT32_MAX and max 9; AdTotalPastThirtyTwoBits pairs it with 2^31 stored
// chances and expects a show, with the total held at INT32_MAX.
const std::string kRhythmWideInterval = sectionLine("rhythm", 0, INT32_MAX, 9);
// Widened before adding so the sum is 2147483648 in 64 bits instead of overflowing int.
const int64_t kBeyondInt32 = int64_t(INT32_MAX) + 1;

INSTANTIATE_TEST_SUITE_P(
    Stored, PopUpRuleExtremeCounters,
    ::testing::Values(
        // The chance counter stays at the top; the next anchor cannot pass it.
        ExtremeCountersCase{"PromotionChancesAtTheTop", Asker::CrossPromotion, INT64_MAX, INT64_MAX - 2, 1,
                            {1, 2, 99, false}, "", true, INT64_MAX, INT64_MAX, 0},
        ExtremeCountersCase{"PromotionAnchorAtTheTop", Asker::CrossPromotion, 4, INT64_MAX, 1, {1, 3, 99, false}, "",
                            false, 5, INT64_MAX, 0},
        ExtremeCountersCase{"PromotionAnchorAtTheBottomGoingDown", Asker::CrossPromotion, 4, INT64_MIN, 1,
                            {1, -3, 99, false}, "", false, 5, INT64_MIN, 0},
        ExtremeCountersCase{"PromotionAnchorNearTheTopShowsAtTheTop", Asker::CrossPromotion, INT64_MAX - 1,
                            INT64_MAX - 1, 1, {1, 5, 99, false}, "", true, INT64_MAX, INT64_MAX, 0},
        ExtremeCountersCase{"AdChancesAtTheTop", Asker::VideoAd, INT64_MAX, 0, 0, kNoCounts, kVarnelConfigsBuiltInText,
                            false, INT64_MAX, 0, 1},
        // A show past the 32-bit range keeps the total there rather than wrapping below zero.
        ExtremeCountersCase{"AdTotalPastThirtyTwoBits", Asker::VideoAd, kBeyondInt32, 0, 0, kNoCounts,
                            kRhythmWideInterval.c_str(), true, kBeyondInt32 + 1, 0, INT32_MAX}),
    [](const ::testing::TestParamInfo<ExtremeCountersCase>& info) { return std::string(info.param.name); });

// With the online check answering false nothing shows, yet each of the three ad checks still
// raises the rhythm chance counter from 0 to 3, while the mailing-list counter stays at the 1 the
// test stored. Neither shown counter moves.
TEST_F(PopUpRuleTest, OfflineNothingShowsAndOnlyTheAdCountsItsChance) {
    VarnelConfigs::sharedInstance()->configParser(sectionLine("rhythm", 1, 0, 9) + sectionLine("emailpopup", 1, 0, 9));
    auto offline = [] { return false; };
    PopUpFrequencyRule ad(PopUpFrequencyRule::User::VideoAd, offline);
    PopUpFrequencyRule mail(PopUpFrequencyRule::User::MailingList, offline);
    defaults().setInteger(1, kDefaultsEmailChances);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_FALSE(ad.check("rhythm"));
        EXPECT_FALSE(mail.check(kEmailSection));
    }
    EXPECT_EQ(counter(kDefaultsRhythmChances), 3);
    EXPECT_EQ(counter(kDefaultsEmailChances), 1);
    EXPECT_EQ(counter(kDefaultsRhythmShown), 0);
    EXPECT_EQ(counter(kDefaultsEmailShown), 0);
}

// Interval 1 with initial 1 shows at chances 1 and 3 for both askers. The test writes the
// mailing-list chance counter itself, while only ad.check advances the rhythm one.
TEST_F(PopUpRuleTest, AChangedConfigurationRestartsOnlyTheAdsTotal) {
    VarnelConfigs::sharedInstance()->configParser(sectionLine("rhythm", 1, 1, 9) + sectionLine("emailpopup", 1, 1, 9));
    auto online = [] { return true; };
    PopUpFrequencyRule ad(PopUpFrequencyRule::User::VideoAd, online);
    PopUpFrequencyRule mail(PopUpFrequencyRule::User::MailingList, online);
    for (int chance = 1; chance <= 3; ++chance) {
        defaults().setInteger(chance, kDefaultsEmailChances);
        EXPECT_EQ(ad.check("rhythm"), chance != 2);
        EXPECT_EQ(mail.check(kEmailSection), chance != 2);
    }
    ASSERT_EQ(ad.total(), 3);

    // The reset flag and a per-section rhythm key are planted before either rule looks again; the
    // mailing-list check must leave both in place.
    defaults().setBool(true, kDefaultsDidReset);
    defaults().setInteger(5, "rhythmPlayedCounter_rhythm");
    defaults().setInteger(4, kDefaultsEmailChances);
    EXPECT_FALSE(mail.check(kEmailSection));
    EXPECT_TRUE(defaults().boolForKey(kDefaultsDidReset)) << "only the ad takes the flag";
    EXPECT_EQ(mail.total(), 3);

    // The ad's check takes the flag: it clears it, removes the planted key and restarts its total
    // at 1, while the chance counter reaches 4 and the shown count keeps its 2.
    EXPECT_FALSE(ad.check("rhythm")) << "chance 4 is neither 1 nor 1 + 2";
    EXPECT_EQ(ad.total(), 1);
    EXPECT_FALSE(defaults().boolForKey(kDefaultsDidReset));
    EXPECT_TRUE(defaults().objectForKey("rhythmPlayedCounter_rhythm").isNull());
    EXPECT_EQ(counter(kDefaultsRhythmChances), 4) << "the chance counter goes on";
    EXPECT_EQ(counter(kDefaultsRhythmShown), 2);
}

}  // namespace
