#pragma once

// The product's own addresses, as its reports, mails and about box give them.
#define QUORVIA_PRODUCT_WEB "https://www.quorvia.example/"
inline constexpr char kProductWeb[] = QUORVIA_PRODUCT_WEB;
inline constexpr char kProductSupportWeb[] = "https://www.quorvia.example/support/";
inline constexpr char kProductHelpWeb[] = "https://www.quorvia.example/help/";
inline constexpr char kProductMail[] = "support@quorvia.example";
// Where the help viewer can be had, for a system that has none.
inline constexpr char kProductHelpDownload[] = "https://www.quorvia.example/help/viewer/";
