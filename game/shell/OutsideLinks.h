#pragma once
// Pages outside the game that it opens: the maker's pages, the store's rating
// page and the game's own web page. They are settings of the build (CMake
// cache variables ZC_MAKER_PAGES_URL, ZC_RATING_PAGE_URL, ZC_GAME_WEB_PAGE_URL);
// the defaults are placeholders of the right form that lead nowhere.
#ifndef ZC_MAKER_PAGES_URL
#define ZC_MAKER_PAGES_URL "https://games.vararuzirod.example/"
#endif
#ifndef ZC_RATING_PAGE_URL
#define ZC_RATING_PAGE_URL "https://apps.vararuzirod.example/rate/700000002"
#endif
#ifndef ZC_GAME_WEB_PAGE_URL
#define ZC_GAME_WEB_PAGE_URL "https://www.vararuzirod.example/cookies2"
#endif

// The maker's pages; the more-games page lies under it.
inline constexpr const char* kMakerPagesURL = ZC_MAKER_PAGES_URL;
inline constexpr const char* kMoreGamesPageURL = ZC_MAKER_PAGES_URL "moreGames/moregames.php?appName=vararuzirod2";
// A short link that leads to the game's rating page in the store.
inline constexpr const char* kRatingPageURL = ZC_RATING_PAGE_URL;
// The game's web page, named in the e-mail invitation.
inline constexpr const char* kGameWebPageURL = ZC_GAME_WEB_PAGE_URL;
