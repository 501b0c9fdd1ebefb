#pragma once

// The product's own addresses, as its reports and mails give them.
#define QUORVIA_PRODUCT_WEB "https://www.quorvia.example/"
inline constexpr char kProductWeb[] = QUORVIA_PRODUCT_WEB;
inline constexpr char kProductMail[] = "support@quorvia.example";
