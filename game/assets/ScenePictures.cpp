/*
 * A fixed table maps each scene key to the asset keys it shows on entry and to the scenes
 * reachable from it. The table is built once, on first use. Lookups answer references into it, or
 * a shared empty vector for an unlisted key, so the reference stays valid after the call.
 * picturesAround merges a scene's pictures with those of each following scene, keeping first-seen
 * order.
 */
#include "assets/ScenePictures.h"

#include <algorithm>
#include <map>

namespace {

// pictures holds asset keys; next holds scene keys, which add pictures only when they are
// themselves keys of the table.
struct Entry {
    std::vector<std::string> pictures;
    std::vector<std::string> next;
};

// A function-local static is built on the first call and is the same object afterwards, so
// references handed out by picturesOf and scenesAfter never dangle.
const std::map<std::string, Entry>& table() {
    static const std::map<std::string, Entry> entries = {
        {"LoadingScene", {{"mainBG", "menuScene", "sharedAssets", "zuli", "zuli2"}, {"MainMenuScene"}}},
        {"MainMenuScene",
         {{"mainBG", "zuliMainMenuBG", "menuScene", "sharedAssets"},
          {"ChooseDoughScene", "CookieStorage", "OptionScene"}}},
        {"OptionScene", {{"menuScene", "sharedAssets"}, {"MainMenuScene", "CreditScene"}}},
        {"CreditScene", {{"creditsBG", "sharedAssets"}, {"OptionScene"}}},
        {"ChooseDoughScene",
         {{"bricksBG", "chooseDoughScene", "sharedAssets"}, {"ChooseIngredientsScene", "MainMenuScene"}}},
        {"ChooseIngredientsScene",
         {{"bricksBG", "chooseDoughScene", "sharedAssets"}, {"MixingScene", "ChooseDoughScene"}}},
        {"MixingScene",
         {{"bricksBG", "chooseDoughScene", "sharedAssets", "menuScene"}, {"ChooseShape", "ChooseIngredientsScene"}}},
        {"ChooseShape",
         {{"bricksBG", "chooseDoughScene", "sharedAssets"}, {"BakeCookieScene", "ChooseIngredientsScene"}}},
        {"BakeCookieScene",
         {{"bricksBG", "chooseDoughScene", "sharedAssets", "bakeCookieScene"}, {"ChooseFrostings", "ChooseShape"}}},
        {"ChooseFrostings",
         {{"bricksBG", "chooseDoughScene", "sharedAssets"}, {"ChooseToppings", "ChooseShape"}}},
        {"ChooseToppings",
         {{"bricksBG", "chooseDoughScene", "sharedAssets"}, {"EatCookieScene", "ChooseFrostings"}}},
        {"EatCookieScene",
         {{"bricksBG", "chooseDoughScene", "sharedAssets", "eatCookieScene", "cookieBiteMask", "shareUI",
           "sharePhotoBG"},
          // Not the Twitter scene: a rare route, and a sheet of its own to make room for.
          {"CookieStorage", "ChooseToppings", "ChooseDoughScene", "MainMenuScene", "EmailScene"}}},
        {"CookieStorage",
         {{"bricksBG", "cookieStorageScene", "sharedAssets"}, {"EatCookieScene", "MainMenuScene"}}},
        {"EmailScene", {{"bricksBG"}, {"EatCookieScene"}}},
        {"TwitterScene", {{"bricksBG", "chooseDoughScene", "sharedAssets", "twitterScene"}, {"EatCookieScene"}}},
    };
    return entries;
}

// Both lookups return references, so the not-found case needs an object that outlives the call;
// this one static empty vector serves both.
const std::vector<std::string>& none() {
    static const std::vector<std::string> empty;
    return empty;
}

}  // namespace

namespace ScenePictures {

const std::vector<std::string>& picturesOf(const std::string& sceneKey) {
    auto it = table().find(sceneKey);
    return it == table().end() ? none() : it->second.pictures;
}

const std::vector<std::string>& scenesAfter(const std::string& sceneKey) {
    auto it = table().find(sceneKey);
    return it == table().end() ? none() : it->second.next;
}

// Example: "CreditScene" gives creditsBG and sharedAssets, then OptionScene adds menuScene, while
// its sharedAssets is already present. The result is creditsBG, sharedAssets, menuScene.
std::vector<std::string> picturesAround(const std::string& sceneKey) {
    std::vector<std::string> keys;
    auto add = [&](const std::vector<std::string>& pictures) {
        for (const std::string& p : pictures)
            if (std::find(keys.begin(), keys.end(), p) == keys.end()) keys.push_back(p);
    };
    add(picturesOf(sceneKey));
    // Only one step is followed: the scenes after the next scenes are not visited.
    for (const std::string& next : scenesAfter(sceneKey)) add(picturesOf(next));
    return keys;
}

std::vector<std::string> sceneKeys() {
    std::vector<std::string> keys;
    // A std::map iterates in sorted key order, so the keys come alphabetically, not in the table's
    // written order.
    for (const auto& [key, entry] : table()) keys.push_back(key);
    return keys;
}

}  // namespace ScenePictures
