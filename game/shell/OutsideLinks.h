#pragma once
// Pages outside the game that it opens: the maker's pages, the store's rating
// page, the game's own web page and the host of the e-mail's pictures. They are
// settings of the build (CMake cache variables ZC_MAKER_PAGES_URL,
// ZC_RATING_PAGE_URL, ZC_GAME_WEB_PAGE_URL, ZC_FILE_STORAGE_HOST);
// the defaults are placeholders of the right form that lead nowhere.
#ifndef ZC_MAKER_PAGES_URL
#define ZC_MAKER_PAGES_URL "https://games.vararuzirod.example/"
#endif
#ifndef ZC_RATING_PAGE_URL
#define ZC_RATING_PAGE_URL "https://apps.vararuzirod.example/rate/700000002"
#endif
#ifndef ZC_FILE_STORAGE_HOST
#define ZC_FILE_STORAGE_HOST "files.vararuzirod.example"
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
// The two invitation pictures of the e-mail on the file-storage host: the
// first over plain HTTP, the second over HTTPS.
inline constexpr const char* kEmailInvitePicture1URL = "http://" ZC_FILE_STORAGE_HOST "/durevazuveru2-email-invite1.png";
inline constexpr const char* kEmailInvitePicture2URL = "https://" ZC_FILE_STORAGE_HOST "/durevazuveru2-email-invite2.png";
// The invitation picture of the Facebook post, on the same host.
inline constexpr const char* kFacebookInvitePictureURL = "https://" ZC_FILE_STORAGE_HOST "/durevazuveru2-fb-invite.png";
